// The endless frame loop: read, silhouette, classify, show, poll the keyboard, capture.
#pragma once

// Runs one pass per sensor frame until a signal ends the process. mode is kCaptureMode or
// kRecognitionMode.
[[noreturn]] void frame_loop(int mode);
