// The checks a model passes before the program runs it: what TensorFlow Lite's verifier lets
// through but its builder or kernels would read or write out of bounds.
#include "model_checks.h"

#include <tensorflow/lite/builtin_ops.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "gesture.h"

namespace {

void report(const char* message) { fputs(message, stderr); }

// The tensor's number of values; -1 when its shape is not one (a negative or overflowing size).
long long element_count(const TfLiteTensor* tensor) {
  if (!tensor || !tensor->dims) return -1;
  long long count = 1;
  for (int i = 0; i < tensor->dims->size; ++i) {
    if (tensor->dims->data[i] < 0 || __builtin_mul_overflow(count, tensor->dims->data[i], &count)) {
      return -1;
    }
  }
  return count;
}

// An upper bound of a value's size in bytes, by type.
long long bytes_per_value(TfLiteType type) {
  switch (type) {
    case kTfLiteBool:
    case kTfLiteUInt8:
    case kTfLiteInt8:
      return 1;
    case kTfLiteInt16:
    case kTfLiteUInt16:
    case kTfLiteFloat16:
      return 2;
    case kTfLiteFloat32:
    case kTfLiteInt32:
    case kTfLiteUInt32:
      return 4;
    default:
      return 16;
  }
}

}  // namespace

// The inference reads and writes these tensors as float arrays of these sizes: refuse any
// model whose tensors are not, before anything runs past their ends.
bool usable_tensors(const tflite::Interpreter& built) {
  if (built.inputs().empty() || built.outputs().empty()) {
    report("Error model: it needs an input and an output tensor\n");
    return false;
  }
  const TfLiteTensor* input = built.tensor(built.inputs()[0]);
  const TfLiteTensor* output = built.tensor(built.outputs()[0]);
  // A file may name tensor -1, "none", as a graph's input or output.
  if (!input || !output) {
    report("Error model: its first input or output is no tensor\n");
    return false;
  }
  if (input->type != kTfLiteFloat32 || element_count(input) != kModelInputValues) {
    fprintf(stderr,
            "Error model input: float32 with %d values expected, the first input is %s with "
            "%lld\n",
            kModelInputValues, TfLiteTypeGetName(input->type), element_count(input));
    return false;
  }
  if (output->type != kTfLiteFloat32 || element_count(output) < kGestureClasses) {
    fprintf(stderr,
            "Error model output: float32 with at least %d values expected, the first output "
            "is %s with %lld\n",
            kGestureClasses, TfLiteTypeGetName(output->type), element_count(output));
    return false;
  }
  return true;
}

bool reasonable_sizes(const tflite::Interpreter& built) {
  long long total = 0;
  for (size_t i = 0; i < built.tensors_size(); ++i) {
    const TfLiteTensor* tensor = built.tensor(static_cast<int>(i));
    // Shapes not known yet (no dims, or a negative one) are for the library to settle.
    long long count = bytes_per_value(tensor->type);
    bool overflow = false;
    for (int d = 0; tensor->dims && d < tensor->dims->size; ++d) {
      overflow = overflow || __builtin_mul_overflow(count, std::max(tensor->dims->data[d], 0), &count);
    }
    if (overflow || __builtin_add_overflow(total, count, &total) || total > kModelMemoryLimit) {
      fprintf(stderr, "Error model: its tensors need more than %lld MB\n", kModelMemoryLimit >> 20);
      return false;
    }
  }
  return true;
}

namespace {

// Value i of a constant int32 or int64 tensor of at least i + 1 values; false when not such.
bool constant_at(const TfLiteTensor* tensor, int i, long long* value) {
  if (!tensor || tensor->allocation_type != kTfLiteMmapRo || !tensor->data.raw) return false;
  if (tensor->type == kTfLiteInt32 && tensor->bytes >= (i + 1) * sizeof(int32_t)) {
    *value = tensor->data.i32[i];
    return true;
  }
  if (tensor->type == kTfLiteInt64 && tensor->bytes >= (i + 1) * sizeof(int64_t)) {
    *value = tensor->data.i64[i];
    return true;
  }
  return false;
}

}  // namespace

bool single_writers(const tflite::Interpreter& built) {
  std::vector<int> writers(built.tensors_size(), 0);
  for (int input : built.inputs()) {
    if (input >= 0 && static_cast<size_t>(input) < writers.size()) writers[input] = 1;
  }
  for (size_t t = 0; t < writers.size(); ++t) {
    if (built.tensor(static_cast<int>(t))->allocation_type == kTfLiteMmapRo) writers[t] = 1;
  }
  for (int index : built.execution_plan()) {
    const auto* node_and_registration = built.node_and_registration(index);
    if (!node_and_registration || !node_and_registration->first.outputs) continue;
    const TfLiteIntArray* outputs = node_and_registration->first.outputs;
    for (int o = 0; o < outputs->size; ++o) {
      const int t = outputs->data[o];
      if (t < 0 || static_cast<size_t>(t) >= writers.size()) continue;
      if (++writers[t] > 1) {
        fprintf(stderr, "Error model: tensor %d is written twice, or is an input or a constant\n", t);
        return false;
      }
    }
  }
  return true;
}

bool slices_inside(const tflite::Interpreter& built) {
  for (int index : built.execution_plan()) {
    const auto* node_and_registration = built.node_and_registration(index);
    if (!node_and_registration || node_and_registration->second.builtin_code != kTfLiteBuiltinSlice) {
      continue;
    }
    const TfLiteNode& node = node_and_registration->first;
    if (!node.inputs || node.inputs->size < 3 || !node.outputs || node.outputs->size < 1) continue;
    const TfLiteTensor* input = built.tensor(node.inputs->data[0]);
    const TfLiteTensor* begin = built.tensor(node.inputs->data[1]);
    const TfLiteTensor* size = built.tensor(node.inputs->data[2]);
    const TfLiteTensor* output = built.tensor(node.outputs->data[0]);
    // Operands computed while running could not be checked here: only constants pass.
    const int rank = input && input->dims ? input->dims->size : -1;
    bool constant = rank >= 0 && element_count(begin) == rank && element_count(size) == rank;
    long long values = 1;
    for (int d = 0; constant && d < rank; ++d) {
      long long first = 0, count = 0;
      constant = constant_at(begin, d, &first) && constant_at(size, d, &count);
      const long long extent = input->dims->data[d];
      if (count == -1) count = extent - first;  // -1: to the end
      if (constant && (first < 0 || count < 0 || first > extent || count > extent - first)) {
        report("Error model: a SLICE reaches outside its input\n");
        return false;
      }
      values *= count;  // no overflow: each count is at most its extent
    }
    if (!constant) {
      report("Error model: a SLICE's begin and size must be constants, one for each dimension "
             "of its input\n");
      return false;
    }
    // The kernel writes what it cuts into the output as declared, whatever its size.
    if (!output || element_count(output) != values) {
      report("Error model: a SLICE's output does not have the size of what it cuts\n");
      return false;
    }
  }
  return true;
}

bool tensors_declared(const tflite::FlatBufferModel& model) {
  for (const tflite::SubGraph* graph : *model.GetModel()->subgraphs()) {
    const long long declared = graph->tensors() ? graph->tensors()->size() : 0;
    const auto outside = [declared](const flatbuffers::Vector<int32_t>* indices) -> const int32_t* {
      for (size_t i = 0; indices && i < indices->size(); ++i) {
        if (indices->Get(i) < -1 || indices->Get(i) >= declared) return indices->data() + i;
      }
      return nullptr;
    };
    const int32_t* bad = outside(graph->inputs());
    if (!bad) bad = outside(graph->outputs());
    for (size_t o = 0; !bad && graph->operators() && o < graph->operators()->size(); ++o) {
      bad = outside(graph->operators()->Get(o)->inputs());
      if (!bad) bad = outside(graph->operators()->Get(o)->outputs());
    }
    if (bad) {
      fprintf(stderr, "Error model: it names tensor %d of a graph that has %lld\n", *bad, declared);
      return false;
    }
  }
  return true;
}

bool inputs_present(const tflite::Interpreter& built) {
  for (int index : built.execution_plan()) {
    const auto* node_and_registration = built.node_and_registration(index);
    if (!node_and_registration || node_and_registration->second.builtin_code != kTfLiteBuiltinReshape ||
        !node_and_registration->first.inputs) {
      continue;
    }
    const TfLiteIntArray* inputs = node_and_registration->first.inputs;
    if (std::find(inputs->data, inputs->data + inputs->size, kTfLiteOptionalTensor) !=
        inputs->data + inputs->size) {
      report("Error model: a RESHAPE has no tensor for one of its inputs\n");
      return false;
    }
  }
  return true;
}

bool checks_before_allocation(const tflite::Interpreter& built) {
  return reasonable_sizes(built) && single_writers(built) && inputs_present(built);
}

bool checks_after_allocation(const tflite::Interpreter& built) {
  // Sizes again: the operators' Prepare can give their outputs shapes the file never declared.
  return reasonable_sizes(built) && slices_inside(built) && usable_tensors(built);
}

bool allocate(tflite::Interpreter& built) {
  // The library allocates its arena with new[], which throws when the memory is not there.
  try {
    return built.AllocateTensors() == kTfLiteOk;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool buildable(const tflite::FlatBufferModel& model) {
  const tflite::Model* root = model.GetModel();
  return root && root->subgraphs() && root->subgraphs()->size() > 0;
}
