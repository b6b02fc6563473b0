/*
 * Builds models that are small to describe but costly or awkward to run, for the tests to feed to
 * whatever admits a model. Most are put together through TfliteModel: tensors and constants first,
 * then operators that name them by the index returned, then the graph's inputs and outputs.
 * shared_vectors_model works a level lower, since it needs several entries to point at one stored
 * vector: it serializes the model from dense(), unpacks it and writes it again with a
 * FlatBufferBuilder.
 */
#include "hostile_models.h"

#include <cfloat>
#include <string>

namespace {

// The values of a 40 x 40 silhouette in 3 channels, the shape convolution() gives its input.
constexpr int kValues = 4800;

// Set() takes an rvalue and records the type along with the value. Taking `value` by copy lets
// callers pass a named options struct or a temporary alike.
template <typename T>
tflite::BuiltinOptionsUnion options_of(T value) {
  tflite::BuiltinOptionsUnion options;
  options.Set(std::move(value));
  return options;
}

// input [1,4800] -> FULLY_CONNECTED -> [1,6]
TfliteModel dense() {
  // The order of the tensors matters: shared_vectors_model names the input as 0 and the scores as
  // 3.
  TfliteModel model;
  const int input = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "input");
  const int w = model.add_constant({6, kValues}, std::vector<float>(6 * kValues, 0.001f), "weights");
  const int b = model.add_constant({6}, std::vector<float>(6, 0.0f), "bias");
  const int out = model.add_tensor({1, 6}, tflite::TensorType_FLOAT32, "scores");
  model.add_operator(tflite::BuiltinOperator_FULLY_CONNECTED, {input, w, b}, {out},
                     options_of(tflite::FullyConnectedOptionsT{}));
  model.set_inputs({input});
  model.set_outputs({out});
  return model;
}

}  // namespace

std::vector<uint8_t> shared_vectors_model(const Sharing& sharing) {
  // The sound model as the schema's objects, packed again table by table, so that the entries
  // added can name vectors written once.
  const std::vector<uint8_t> base_bytes = dense().serialize();
  const std::unique_ptr<tflite::ModelT> base = tflite::UnPackModel(base_bytes.data());
  const tflite::SubGraphT& graph = *base->subgraphs[0];
  // A FlatBuffer is written children first: strings, vectors and tables must be finished before
  // the table that refers to them is begun. Hence the order below, from buffers up to the model.
  flatbuffers::FlatBufferBuilder fbb;

  std::vector<flatbuffers::Offset<tflite::Buffer>> buffers;
  for (const auto& buffer : base->buffers) buffers.push_back(tflite::Buffer::Pack(fbb, buffer.get()));
  // Taken before the push, so it is the index the new buffer gets. With no metadata it names no
  // buffer, but then no entry uses it.
  const uint32_t metadata_buffer = static_cast<uint32_t>(buffers.size());
  if (sharing.metadata > 0) {
    buffers.push_back(tflite::CreateBuffer(fbb, fbb.CreateVector(std::vector<uint8_t>(sharing.metadata_bytes, 'm'))));
  }
  std::vector<flatbuffers::Offset<tflite::OperatorCode>> codes;
  for (const auto& code : base->operator_codes) codes.push_back(tflite::OperatorCode::Pack(fbb, code.get()));
  const uint32_t concatenation = static_cast<uint32_t>(codes.size());
  // The operator is given twice, in the schema's older byte-wide field and in the wider one that
  // followed it. The 0 between means no custom name, the 1 is the operator's version.
  codes.push_back(tflite::CreateOperatorCode(fbb, tflite::BuiltinOperator_CONCATENATION, 0, 1,
                                             tflite::BuiltinOperator_CONCATENATION));

  std::vector<flatbuffers::Offset<tflite::Tensor>> tensors;
  for (const auto& tensor : graph.tensors) tensors.push_back(tflite::Tensor::Pack(fbb, tensor.get()));
  // With all sides 1 a tensor holds one value whatever its rank. 1000 tensors of rank 1000 thus
  // name a million sides, while the file stores 1000.
  const auto shape = fbb.CreateVector(std::vector<int32_t>(sharing.rank, 1));
  // An offset of 0 leaves the field out of the table, so without scales the added tensors carry no
  // quantization.
  flatbuffers::Offset<tflite::QuantizationParameters> quantization = 0;
  if (sharing.quantized > 0) {
    quantization = tflite::CreateQuantizationParameters(
        fbb, 0, 0, fbb.CreateVector(std::vector<float>(sharing.quantized, 1.0f)),
        fbb.CreateVector(std::vector<int64_t>(sharing.quantized, 0)));
  }
  for (int t = 0; t < sharing.tensors; ++t) {
    // Buffer 0 is by the format's convention the empty one, so these tensors have no constant
    // data; the other 0 leaves out the name.
    tensors.push_back(tflite::CreateTensor(fbb, shape, tflite::TensorType_FLOAT32, 0, 0, quantization));
  }

  std::vector<flatbuffers::Offset<tflite::Operator>> operators;
  for (const auto& op : graph.operators) operators.push_back(tflite::Operator::Pack(fbb, op.get()));
  // Each operand is index 0, the graph's input, and each added operator writes tensor 3, the
  // scores of the sound model.
  const auto operands = fbb.CreateVector(std::vector<int32_t>(sharing.operands, 0));
  const auto written = fbb.CreateVector(std::vector<int32_t>{3});
  for (int o = 0; o < sharing.operators; ++o) {
    operators.push_back(tflite::CreateOperator(fbb, concatenation, operands, written));
  }

  const auto subgraph = tflite::CreateSubGraph(fbb, fbb.CreateVector(tensors), fbb.CreateVector(graph.inputs),
                                               fbb.CreateVector(graph.outputs), fbb.CreateVector(operators));
  std::vector<flatbuffers::Offset<tflite::Metadata>> metadata;
  for (int m = 0; m < sharing.metadata; ++m) {
    metadata.push_back(tflite::CreateMetadata(fbb, fbb.CreateString("entry " + std::to_string(m)), metadata_buffer));
  }
  std::vector<flatbuffers::Offset<tflite::SignatureDef>> signatures;
  if (sharing.signatures > 0) {
    const auto name = fbb.CreateString(std::string(sharing.name_bytes, 'n'));
    // Sharing is stacked here: one name in one map entry, that entry repeated in one list, and
    // that list serving as both inputs and outputs of each signature. 10 signatures of 100 entries
    // with a name of 1000 characters lead to 10 * 2 * 100 * 1000 = 2,000,000 characters when
    // followed out, from 1000 stored.
    const auto entry = tflite::CreateTensorMap(fbb, name, 0);
    const auto entries = fbb.CreateVector(std::vector<flatbuffers::Offset<tflite::TensorMap>>(sharing.signature_entries, entry));
    for (int s = 0; s < sharing.signatures; ++s) {
      signatures.push_back(tflite::CreateSignatureDef(fbb, entries, entries, fbb.CreateString("s" + std::to_string(s)), 0));
    }
  }
  // Finish() comes last, as it writes the root offset and the file identifier; 3 is the schema
  // version that goes with that identifier.
  fbb.Finish(tflite::CreateModel(fbb, 3, fbb.CreateVector(codes), fbb.CreateVector(std::vector{subgraph}),
                                 fbb.CreateString("handglow"), fbb.CreateVector(buffers), 0,
                                 fbb.CreateVector(metadata), fbb.CreateVector(signatures)),
             tflite::ModelIdentifier());
  // Copied out because the builder owns its buffer and frees it on return.
  return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// Each step adds one tensor of 4800 floats, 19,200 bytes when held in memory, but no constant data
// to the file. With n = 0 the input is itself the output.
TfliteModel relu_chain(int n) {
  TfliteModel model;
  int last = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "input");
  model.set_inputs({last});
  for (int i = 0; i < n; ++i) {
    const int next = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "relu");
    model.add_operator(tflite::BuiltinOperator_RELU, {last}, {next});
    last = next;
  }
  model.set_outputs({last});
  return model;
}

TfliteModel wide_concatenation(int n) {
  TfliteModel model;
  const int input = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "input");
  const int one = model.add_constant({1}, std::vector<float>{0.5f}, "one");
  const int out = model.add_tensor({n}, tflite::TensorType_FLOAT32, "scores");
  tflite::ConcatenationOptionsT concatenation;
  concatenation.axis = 0;
  // One tensor index repeated n times. Each copy adds one value along axis 0, which is why the
  // output's shape is [n]. The graph's input is declared but read by no operator.
  model.add_operator(tflite::BuiltinOperator_CONCATENATION, std::vector<int32_t>(n, one), {out},
                     options_of(concatenation));
  model.set_inputs({input});
  model.set_outputs({out});
  return model;
}

TfliteModel convolution(int filters, int side) {
  TfliteModel model;
  const int input = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "silhouette");
  const int f = model.add_constant({filters, side, side, 3},
                                   std::vector<float>(static_cast<size_t>(filters) * side * side * 3, 0.01f),
                                   "filter");
  const int b = model.add_constant({filters}, std::vector<float>(filters, 0.0f), "bias");
  const int out = model.add_tensor({1, 40, 40, filters}, tflite::TensorType_FLOAT32, "scores");
  tflite::Conv2DOptionsT conv;
  // SAME padding with a stride of 1 keeps the 40 x 40 positions that the output tensor declares. 6
  // filters of side 3 take 1600 * 6 * 27 = 259,200 multiply-adds.
  conv.padding = tflite::Padding_SAME;
  conv.stride_w = conv.stride_h = 1;
  model.add_operator(tflite::BuiltinOperator_CONV_2D, {input, f, b}, {out}, options_of(conv));
  model.set_inputs({input});
  model.set_outputs({out});
  return model;
}

TfliteModel unwritten_model(Unwritten what) {
  TfliteModel model;
  const int input = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "input");
  const int other = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "other");
  const int out = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "scores");
  switch (what) {
    case Unwritten::second_input:
      model.add_operator(tflite::BuiltinOperator_ADD, {input, other}, {out}, options_of(tflite::AddOptionsT{}));
      model.set_inputs({input, other});
      break;
    case Unwritten::read_too_early:
      // Operators run in the order they are added, so this one reads `other` before the next has
      // written it.
      model.add_operator(tflite::BuiltinOperator_RELU, {other}, {out});
      model.add_operator(tflite::BuiltinOperator_RELU, {input}, {other});
      model.set_inputs({input});
      break;
    case Unwritten::output:
      model.add_operator(tflite::BuiltinOperator_RELU, {input}, {out});
      model.set_inputs({input, other});
      model.set_outputs({other});
      // Returns here because the line after the switch would make `out` the output, which the RELU
      // does write.
      return model;
  }
  model.set_outputs({out});
  return model;
}

// The 4800 inputs are seen as 6 rows of 800, and the mean over axis 2 leaves one score a row. An
// input of 1 becomes FLT_MAX, two of which already sum to infinity, and dividing by 800 does not
// bring it back; an input of 0 stays 0.
TfliteModel overflowing_model() {
  // The arithmetic operators clamp to the float range; a mean's sum does not.
  TfliteModel model;
  const int input = model.add_tensor({1, 6, 800}, tflite::TensorType_FLOAT32, "input");
  const int big = model.add_constant({1}, std::vector<float>{FLT_MAX}, "big");
  const int large = model.add_tensor({1, 6, 800}, tflite::TensorType_FLOAT32, "large");
  const int axis = model.add_constant({1}, std::vector<int32_t>{2}, "axis");
  const int out = model.add_tensor({1, 6}, tflite::TensorType_FLOAT32, "scores");
  model.add_operator(tflite::BuiltinOperator_MUL, {input, big}, {large}, options_of(tflite::MulOptionsT{}));
  model.add_operator(tflite::BuiltinOperator_MEAN, {large, axis}, {out}, options_of(tflite::ReducerOptionsT{}));
  model.set_inputs({input});
  model.set_outputs({out});
  return model;
}
