// The checks of a model's graph and tensors as a whole; those of each operator are in
// operator_checks.cpp.
#include "model_checks.h"

#include <tensorflow/lite/builtin_ops.h>
#include <tensorflow/lite/schema/schema_generated.h>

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

// A value's size in bytes, by type; 16, the largest, for any other.
long long bytes_per_value(TfLiteType type) {
  switch (type) {
    case kTfLiteBool:
    case kTfLiteUInt8:
    case kTfLiteInt8:
    case kTfLiteInt4:
      return 1;
    case kTfLiteInt16:
    case kTfLiteUInt16:
    case kTfLiteFloat16:
      return 2;
    case kTfLiteFloat32:
    case kTfLiteInt32:
    case kTfLiteUInt32:
      return 4;
    case kTfLiteInt64:
    case kTfLiteUInt64:
    case kTfLiteFloat64:
    case kTfLiteComplex64:
      return 8;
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
  if (input->allocation_type == kTfLiteMmapRo) {
    report("Error model: its first input is a constant\n");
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
    if (tensor->allocation_type == kTfLiteMmapRo) continue;  // in the file, bounded by its size
    // Allocated: what was; not yet: what the shape asks (one not known yet counts nothing).
    long long count = static_cast<long long>(tensor->bytes);
    bool overflow = false;
    if (!tensor->data.raw) {
      count = bytes_per_value(tensor->type);
      for (int d = 0; tensor->dims && d < tensor->dims->size; ++d) {
        overflow = overflow ||
                   __builtin_mul_overflow(count, std::max(tensor->dims->data[d], 0), &count);
      }
    }
    if (overflow || __builtin_add_overflow(total, count, &total) || total > kModelMemoryLimit) {
      fprintf(stderr, "Error model: its tensors need more than %lld MB\n", kModelMemoryLimit >> 20);
      return false;
    }
  }
  return true;
}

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

bool written_before_read(const tflite::Interpreter& built) {
  std::vector<bool> written(built.tensors_size(), false);
  for (size_t t = 0; t < written.size(); ++t) {
    const TfLiteTensor* tensor = built.tensor(static_cast<int>(t));
    written[t] = tensor->allocation_type == kTfLiteMmapRo || tensor->is_variable;
  }
  const auto declared = [&written](int t) { return t >= 0 && static_cast<size_t>(t) < written.size(); };
  if (!built.inputs().empty() && declared(built.inputs()[0])) written[built.inputs()[0]] = true;
  for (int index : built.execution_plan()) {
    const auto* node_and_registration = built.node_and_registration(index);
    if (!node_and_registration) continue;
    const TfLiteNode& node = node_and_registration->first;
    for (int i = 0; node.inputs && i < node.inputs->size; ++i) {
      const int t = node.inputs->data[i];
      if (declared(t) && !written[t]) {
        fprintf(stderr, "Error model: operator %d reads tensor %d, which nothing writes before\n",
                index, t);
        return false;
      }
    }
    for (int o = 0; node.outputs && o < node.outputs->size; ++o) {
      if (declared(node.outputs->data[o])) written[node.outputs->data[o]] = true;
    }
  }
  if (!built.outputs().empty() && declared(built.outputs()[0]) && !written[built.outputs()[0]]) {
    fprintf(stderr, "Error model: its first output, tensor %d, is written by nothing\n",
            built.outputs()[0]);
    return false;
  }
  return true;
}

bool graph_admissible(const tflite::FlatBufferModel& model) {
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
    for (size_t t = 0; t < static_cast<size_t>(declared); ++t) {
      const tflite::Tensor* tensor = graph->tensors()->Get(t);
      if (tensor->type() == tflite::TensorType_STRING) {
        fprintf(stderr, "Error model: tensor %zu holds strings\n", t);
        return false;
      }
      if (tensor->sparsity()) {
        fprintf(stderr, "Error model: tensor %zu is sparse\n", t);
        return false;
      }
    }
  }
  return true;
}

bool sizes_settled(const tflite::Interpreter& built) {
  // A kernel may size a scratch tensor of its own while running (MEAN does, by its input's
  // rank); what the operators pass each other and the graph's outputs must be settled now.
  // With constant shapes, axes and paddings, PAD of a scalar is what leaves one unsettled: a
  // RESHAPE without a new shape makes a scalar of a tensor the file declares [1].
  std::vector<bool> passed(built.tensors_size(), false);
  const auto mark = [&passed](const TfLiteIntArray* list) {
    for (int i = 0; list && i < list->size; ++i) {
      if (list->data[i] >= 0 && static_cast<size_t>(list->data[i]) < passed.size()) {
        passed[list->data[i]] = true;
      }
    }
  };
  for (int index : built.execution_plan()) {
    const auto* node_and_registration = built.node_and_registration(index);
    if (!node_and_registration) continue;
    mark(node_and_registration->first.inputs);
    mark(node_and_registration->first.outputs);
  }
  for (size_t i = 0; i < passed.size(); ++i) {
    if (passed[i] && built.tensor(static_cast<int>(i))->allocation_type == kTfLiteDynamic) {
      fprintf(stderr, "Error model: tensor %zu is only sized while the model runs\n", i);
      return false;
    }
  }
  for (int output : built.outputs()) {
    const TfLiteTensor* tensor = output >= 0 ? built.tensor(output) : nullptr;
    if (!tensor || !tensor->data.raw) {
      fprintf(stderr, "Error model: output tensor %d has no memory\n", output);
      return false;
    }
  }
  return true;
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
