# Finds TensorFlow Lite's C++ library as Debian packages it (and as any plain install lays it
# out). Debian's own tensorflow-liteConfig.cmake names link targets that its package never
# provides, so find_package(tensorflow-lite) cannot be used.
#
# Defines the imported target TensorFlowLite::TensorFlowLite.
find_path(TensorFlowLite_INCLUDE_DIR tensorflow/lite/interpreter.h)
find_path(TensorFlowLite_FLATBUFFERS_INCLUDE_DIR flatbuffers/flatbuffers.h)
find_library(TensorFlowLite_LIBRARY NAMES tensorflow-lite tensorflowlite)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(TensorFlowLite
  REQUIRED_VARS TensorFlowLite_LIBRARY TensorFlowLite_INCLUDE_DIR TensorFlowLite_FLATBUFFERS_INCLUDE_DIR)

if(TensorFlowLite_FOUND AND NOT TARGET TensorFlowLite::TensorFlowLite)
  add_library(TensorFlowLite::TensorFlowLite UNKNOWN IMPORTED)
  set_target_properties(TensorFlowLite::TensorFlowLite PROPERTIES
    IMPORTED_LOCATION "${TensorFlowLite_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TensorFlowLite_INCLUDE_DIR};${TensorFlowLite_FLATBUFFERS_INCLUDE_DIR}")
endif()
mark_as_advanced(TensorFlowLite_INCLUDE_DIR TensorFlowLite_FLATBUFFERS_INCLUDE_DIR TensorFlowLite_LIBRARY)
