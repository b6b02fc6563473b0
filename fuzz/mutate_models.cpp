// mutate_models SEED COUNT OUT_DIR MODEL...: writes COUNT mutants of each model into OUT_DIR as
// NAME-N.tflite, the same for the same seed. Seven in ten are changed as a hand-made attack
// changes a model and written again as a valid flat buffer, so that they pass the verifier and
// reach the interpreter: a tensor's side, rank, type or buffer, an operator's operand, its
// operator code or a number in its options, the graph's inputs and outputs, a second subgraph.
// The others are changed as damage changes a file: bits flipped, bytes overwritten, a 32-bit
// field set to a value that tends to matter, a piece copied over another, the file cut short.
#include <tensorflow/lite/schema/schema_generated.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int32_t kTelling[] = {0, 1, -1, 2, 3, 4, 6, 7, 8, 15, 16, 40, 255, 256, 4800, 65535,
                                65536, 0x7fffffff, INT32_MIN, -2, 1 << 20, 1 << 30};

void set_word(Bytes& file, size_t at, int32_t value) { memcpy(file.data() + at, &value, 4); }

int32_t word(const Bytes& file, size_t at) {
  int32_t value;
  memcpy(&value, file.data() + at, 4);
  return value;
}

using Random = std::mt19937_64;

size_t below(Random& random, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
int32_t telling(Random& random) { return kTelling[below(random, std::size(kTelling))]; }
// Mostly small values, which keep a model plausible; now and then a telling one.
int32_t nearby(Random& random, int32_t old) {
  const auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  const int32_t values[] = {wrap(int64_t{old} + 1), wrap(int64_t{old} - 1), wrap(int64_t{old} * 2),
                            0, 1, 2, 3, telling(random)};
  return values[below(random, std::size(values))];
}

constexpr tflite::BuiltinOperator kOtherOperators[] = {
    tflite::BuiltinOperator_GATHER,  tflite::BuiltinOperator_SLICE,
    tflite::BuiltinOperator_STRIDED_SLICE, tflite::BuiltinOperator_TRANSPOSE,
    tflite::BuiltinOperator_CONV_2D, tflite::BuiltinOperator_DEPTHWISE_CONV_2D,
    tflite::BuiltinOperator_MAX_POOL_2D, tflite::BuiltinOperator_AVERAGE_POOL_2D,
    tflite::BuiltinOperator_FULLY_CONNECTED, tflite::BuiltinOperator_RESHAPE,
    tflite::BuiltinOperator_SOFTMAX, tflite::BuiltinOperator_ADD, tflite::BuiltinOperator_MUL,
    tflite::BuiltinOperator_MEAN, tflite::BuiltinOperator_PAD,
    tflite::BuiltinOperator_CONCATENATION, tflite::BuiltinOperator_RESIZE_BILINEAR,
    tflite::BuiltinOperator_SPACE_TO_DEPTH, tflite::BuiltinOperator_TILE,
    tflite::BuiltinOperator_SPLIT, tflite::BuiltinOperator_WHILE};

// One number of an operator's options, where the operator has any that matter.
void change_options(tflite::OperatorT& op, Random& random) {
  auto& options = op.builtin_options;
  if (auto* conv = options.AsConv2DOptions()) {
    int32_t* fields[] = {&conv->stride_w, &conv->stride_h, &conv->dilation_w_factor, &conv->dilation_h_factor};
    int32_t& field = *fields[below(random, std::size(fields))];
    field = nearby(random, field);
    if (below(random, 4) == 0) conv->padding = static_cast<tflite::Padding>(below(random, 3));
  } else if (auto* dw = options.AsDepthwiseConv2DOptions()) {
    int32_t* fields[] = {&dw->stride_w, &dw->stride_h, &dw->depth_multiplier, &dw->dilation_w_factor};
    int32_t& field = *fields[below(random, std::size(fields))];
    field = nearby(random, field);
  } else if (auto* pool = options.AsPool2DOptions()) {
    int32_t* fields[] = {&pool->stride_w, &pool->stride_h, &pool->filter_width, &pool->filter_height};
    int32_t& field = *fields[below(random, std::size(fields))];
    field = nearby(random, field);
    if (below(random, 4) == 0) pool->padding = static_cast<tflite::Padding>(below(random, 3));
  } else if (auto* reshape = options.AsReshapeOptions()) {
    if (!reshape->new_shape.empty()) {
      int32_t& side = reshape->new_shape[below(random, reshape->new_shape.size())];
      side = nearby(random, side);
    }
  } else if (auto* dense = options.AsFullyConnectedOptions()) {
    dense->keep_num_dims = !dense->keep_num_dims;
  } else if (auto* concatenation = options.AsConcatenationOptions()) {
    concatenation->axis = nearby(random, concatenation->axis);
  } else if (auto* softmax = options.AsSoftmaxOptions()) {
    softmax->beta = below(random, 2) ? 1e30f : -1.0f;
  } else if (auto* reducer = options.AsReducerOptions()) {
    reducer->keep_dims = !reducer->keep_dims;
  } else {
    options.Reset();  // the operator's defaults
  }
}

// One change of a model's structure.
void change_structure(tflite::ModelT& model, Random& random) {
  tflite::SubGraphT& graph = *model.subgraphs[0];
  const int32_t tensors = static_cast<int32_t>(graph.tensors.size());
  const auto any_tensor = [&]() -> int32_t {
    const int32_t choices[] = {static_cast<int32_t>(below(random, tensors)), -1, tensors, tensors + 2};
    return below(random, 8) ? choices[0] : choices[1 + below(random, 3)];
  };
  switch (below(random, 11)) {
    case 0:
    case 1: {  // a tensor's side
      auto& shape = graph.tensors[below(random, tensors)]->shape;
      if (!shape.empty()) {
        int32_t& side = shape[below(random, shape.size())];
        side = nearby(random, side);
      }
      break;
    }
    case 2: {  // a tensor's rank
      auto& shape = graph.tensors[below(random, tensors)]->shape;
      if (below(random, 2) && !shape.empty()) shape.pop_back();
      else shape.push_back(1 + static_cast<int32_t>(below(random, 3)));
      break;
    }
    case 3: {  // a tensor's type
      const tflite::TensorType types[] = {tflite::TensorType_INT32, tflite::TensorType_UINT8,
                                          tflite::TensorType_INT64, tflite::TensorType_STRING,
                                          tflite::TensorType_FLOAT16, tflite::TensorType_INT8,
                                          tflite::TensorType_BOOL};
      graph.tensors[below(random, tensors)]->type = types[below(random, std::size(types))];
      break;
    }
    case 4:  // a tensor's buffer
      graph.tensors[below(random, tensors)]->buffer =
          static_cast<uint32_t>(below(random, model.buffers.size()));
      break;
    case 5:
    case 6: {  // an operator's operand
      if (graph.operators.empty()) break;
      tflite::OperatorT& op = *graph.operators[below(random, graph.operators.size())];
      auto& list = below(random, 3) ? op.inputs : op.outputs;
      if (!list.empty()) list[below(random, list.size())] = any_tensor();
      if (below(random, 6) == 0) list.push_back(any_tensor());
      break;
    }
    case 7: {  // an operator's code
      if (graph.operators.empty()) break;
      if (below(random, 2) && model.operator_codes.size() > 1) {
        graph.operators[below(random, graph.operators.size())]->opcode_index =
            static_cast<uint32_t>(below(random, model.operator_codes.size()));
      } else {
        auto& code = *model.operator_codes[below(random, model.operator_codes.size())];
        code.builtin_code = kOtherOperators[below(random, std::size(kOtherOperators))];
        code.deprecated_builtin_code = static_cast<int8_t>(
            std::min<int>(code.builtin_code, tflite::BuiltinOperator_PLACEHOLDER_FOR_GREATER_OP_CODES));
      }
      break;
    }
    case 8:
    case 9:  // a number in an operator's options
      if (!graph.operators.empty()) change_options(*graph.operators[below(random, graph.operators.size())], random);
      break;
    default: {  // the graph's inputs or outputs, or a second subgraph
      const size_t what = below(random, 3);
      if (what == 2) {
        model.subgraphs.push_back(std::make_unique<tflite::SubGraphT>());
      } else {
        auto& list = what ? graph.outputs : graph.inputs;
        if (list.empty() || below(random, 4) == 0) list.push_back(any_tensor());
        else list[below(random, list.size())] = any_tensor();
      }
      break;
    }
  }
}

// A structural mutant, or none when the model cannot be read as one.
bool structural_mutant(const Bytes& original, Random& random, Bytes& file) {
  flatbuffers::Verifier verifier(original.data(), original.size());
  if (!tflite::VerifyModelBuffer(verifier)) return false;
  const std::unique_ptr<tflite::ModelT> model = tflite::UnPackModel(original.data());
  if (!model || model->subgraphs.empty() || model->subgraphs[0]->tensors.empty()) return false;
  const int changes = 1 + static_cast<int>(below(random, 3));
  for (int c = 0; c < changes; ++c) change_structure(*model, random);
  flatbuffers::FlatBufferBuilder builder;
  tflite::FinishModelBuffer(builder, tflite::Model::Pack(builder, model.get()));
  file.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
  return true;
}

Bytes mutant(const Bytes& original, std::mt19937_64& random) {
  Bytes structural;
  if (below(random, 10) < 7 && structural_mutant(original, random, structural)) return structural;
  Bytes file = original;
  const auto below = [&random](size_t n) { return ::below(random, n); };
  const int changes = 1 + static_cast<int>(below(3));
  for (int c = 0; c < changes && file.size() >= 8; ++c) {
    switch (below(10)) {
      case 0:
      case 1:  // bits
        for (size_t n = 1 + below(4); n > 0; --n) file[below(file.size())] ^= 1u << below(8);
        break;
      case 2:  // bytes
        for (size_t n = 1 + below(4); n > 0; --n) file[below(file.size())] = static_cast<unsigned char>(below(256));
        break;
      case 3:
      case 4:
      case 5:
      case 6: {  // an aligned 32-bit field
        const size_t at = below(file.size() / 4) * 4;
        const int32_t old = word(file, at);
        const int32_t values[] = {telling(random), nearby(random, old),
                                  static_cast<int32_t>(0u - static_cast<uint32_t>(old))};
        set_word(file, at, values[below(std::size(values))]);
        break;
      }
      case 7:
      case 8: {  // a piece copied over another
        const size_t length = 4 * (1 + below(8));
        if (file.size() <= length) break;
        const size_t from = below(file.size() - length), to = below(file.size() - length);
        memmove(file.data() + to, original.data() + from, length);
        break;
      }
      default:  // cut short
        file.resize(below(file.size()));
        break;
    }
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: mutate_models SEED COUNT OUT_DIR MODEL...\n");
    return 2;
  }
  const unsigned long long seed = std::stoull(argv[1]);
  const int count = std::stoi(argv[2]);
  const std::filesystem::path out = argv[3];
  std::filesystem::create_directories(out);
  for (int m = 4; m < argc; ++m) {
    std::ifstream in(argv[m], std::ios::binary);
    const Bytes original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (original.empty()) {
      fprintf(stderr, "mutate_models: cannot read %s\n", argv[m]);
      return 1;
    }
    const std::string name = std::filesystem::path(argv[m]).stem().string();
    std::mt19937_64 random(seed * 1000003u + static_cast<unsigned>(m));
    for (int i = 0; i < count; ++i) {
      const Bytes file = mutant(original, random);
      std::ofstream(out / (name + "-" + std::to_string(i) + ".tflite"), std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
  }
  return 0;
}
