// What a model file declares, judged from the flat buffer before anything is built from it.
// TensorFlow Lite's InterpreterBuilder copies each tensor's shape, each operator's operand
// lists, the metadata and the signatures once for every entry that names them, and a flat
// buffer lets any number of entries name one vector: a file of 4 MB can ask it for gigabytes
// and minutes before the first check of the built graph. The verifier has made every read
// below safe; the counts come first, so that every loop after them is short.
#include <tensorflow/lite/schema/schema_generated.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "model_checks.h"

namespace {

template <typename T>
long long size_of(const flatbuffers::Vector<T>* vector) {
  return vector ? vector->size() : 0;
}

// Calls f on each element of a list the file may leave out.
template <typename T, typename F>
void each(const flatbuffers::Vector<T>* vector, F f) {
  for (size_t i = 0; vector && i < vector->size(); ++i) f(vector->Get(i), i);
}

// A file that names each of its vectors once holds everything the builder copies from it.
class Copies {
 public:
  template <typename T>
  void add(const flatbuffers::Vector<T>* vector) {
    bytes_ += size_of(vector) * static_cast<long long>(sizeof(T));
  }
  void add(const flatbuffers::String* text) {
    if (text) bytes_ += text->size();
  }
  long long bytes() const { return bytes_; }

 private:
  long long bytes_ = 0;  // no overflow: the counts are bounded before, each vector by the file
};

bool at_most(long long count, long long limit, const char* what) {
  if (count <= limit) return true;
  fprintf(stderr, "Error model: it declares %lld %s; at most %lld are taken\n", count, what, limit);
  return false;
}

// The counts of the whole file and of its one graph.
bool counts_bounded(const tflite::Model& root, const tflite::SubGraph& graph) {
  if (!at_most(size_of(graph.tensors()), kMaxTensors, "tensors") ||
      !at_most(size_of(graph.operators()), kMaxOperators, "operators") ||
      !at_most(size_of(root.operator_codes()), kMaxOperatorCodes, "operator codes") ||
      !at_most(size_of(graph.inputs()), kMaxTensors, "graph inputs") ||
      !at_most(size_of(graph.outputs()), kMaxTensors, "graph outputs") ||
      !at_most(size_of(root.metadata()), kMaxMetadata, "metadata entries") ||
      !at_most(size_of(root.signature_defs()), kMaxSignatures, "signatures")) {
    return false;
  }
  long long entries = 0;
  each(root.signature_defs(), [&entries](const tflite::SignatureDef* signature, size_t) {
    entries += size_of(signature->inputs()) + size_of(signature->outputs());
  });
  return at_most(entries, kMaxTensors, "signature entries");
}

// Each operator's operand lists, by its place in the graph.
bool operands_bounded(const tflite::SubGraph& graph) {
  bool bounded = true;
  each(graph.operators(), [&bounded](const tflite::Operator* op, size_t o) {
    const std::pair<const char*, long long> lists[] = {{"inputs", size_of(op->inputs())},
                                                       {"outputs", size_of(op->outputs())},
                                                       {"intermediates", size_of(op->intermediates())}};
    for (const auto& [what, count] : lists) {
      if (bounded && count > kMaxOperands) {
        fprintf(stderr, "Error model: operator %zu has %lld %s; at most %d are taken\n", o, count,
                what, kMaxOperands);
        bounded = false;
      }
    }
  });
  return bounded;
}

// Each tensor's shape: a rank the kernels take, and sides whose product the board can hold.
bool shapes_bounded(const tflite::SubGraph& graph) {
  bool bounded = true;
  each(graph.tensors(), [&bounded](const tflite::Tensor* tensor, size_t t) {
    if (!bounded) return;
    const long long rank = size_of(tensor->shape()), signature = size_of(tensor->shape_signature());
    if (rank > kMaxRank || signature > kMaxRank) {
      fprintf(stderr, "Error model: tensor %zu has a shape of %lld sides; at most %d are taken\n",
              t, rank > signature ? rank : signature, kMaxRank);
      bounded = false;
      return;
    }
    // At most 8 sides of at most 2^31 each: capped at the limit, the product cannot overflow.
    // A negative side is the builder's to refuse.
    long long values = 1;
    each(tensor->shape(), [&values](int32_t side, size_t) {
      if (side >= 0) values = std::min(values * side, kMaxValues + 1);
    });
    if (values > kMaxValues) {
      fprintf(stderr, "Error model: tensor %zu declares more than %lld values\n", t, kMaxValues);
      bounded = false;
    }
  });
  return bounded;
}

// What the builder copies from the file, each time an entry names it.
long long copied_bytes(const tflite::Model& root, const tflite::SubGraph& graph) {
  Copies copies;
  copies.add(graph.inputs());
  copies.add(graph.outputs());
  each(graph.tensors(), [&copies](const tflite::Tensor* tensor, size_t) {
    copies.add(tensor->shape());
    copies.add(tensor->shape_signature());
    if (const tflite::QuantizationParameters* quantization = tensor->quantization()) {
      copies.add(quantization->scale());
      copies.add(quantization->zero_point());
    }
    each(tensor->variant_tensors(),
         [&copies](const tflite::VariantSubType* variant, size_t) { copies.add(variant->shape()); });
  });
  each(graph.operators(), [&copies](const tflite::Operator* op, size_t) {
    copies.add(op->inputs());
    copies.add(op->outputs());
    copies.add(op->intermediates());
  });
  each(root.operator_codes(),
       [&copies](const tflite::OperatorCode* code, size_t) { copies.add(code->custom_code()); });
  // The builder keeps every metadata entry's name and contents.
  each(root.metadata(), [&copies, &root](const tflite::Metadata* entry, size_t) {
    copies.add(entry->name());
    if (entry->buffer() < size_of(root.buffers())) copies.add(root.buffers()->Get(entry->buffer())->data());
  });
  each(root.signature_defs(), [&copies](const tflite::SignatureDef* signature, size_t) {
    copies.add(signature->signature_key());
    const auto names = [&copies](const tflite::TensorMap* entry, size_t) { copies.add(entry->name()); };
    each(signature->inputs(), names);
    each(signature->outputs(), names);
  });
  return copies.bytes();
}

}  // namespace

bool declarations_bounded(const tflite::FlatBufferModel& model) {
  const tflite::Model& root = *model.GetModel();
  if (root.subgraphs()->size() != 1) {
    fprintf(stderr, "Error model: it has %u subgraphs; one is supported\n", root.subgraphs()->size());
    return false;
  }
  const tflite::SubGraph& graph = *root.subgraphs()->Get(0);
  if (!counts_bounded(root, graph) || !operands_bounded(graph) || !shapes_bounded(graph)) {
    return false;
  }
  const long long copied = copied_bytes(root, graph);
  const long long file = static_cast<long long>(model.allocation()->bytes());
  if (copied > file) {
    fprintf(stderr,
            "Error model: its entries share vectors, which building it would copy: %lld bytes "
            "from a file of %lld\n",
            copied, file);
    return false;
  }
  return true;
}
