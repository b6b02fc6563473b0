/*
 * Builds a TensorFlow Lite model as the schema's object tree and packs it into a flat buffer when
 * bytes are wanted. The constructor makes the first subgraph and an empty buffer 0; tensors,
 * operators, inputs and outputs then go into that subgraph through graph_, while buffers, metadata
 * and operator codes belong to the whole model. The parts refer to each other by index, so a
 * tensor has to be added before an operator or an input list can name it. Packing leaves the tree
 * as it was, so a model can be serialized, changed and serialized again.
 */
#include "tflite_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// graph_ borrows the subgraph that the unique_ptr in model_ owns; the object stays where it is
// when the subgraphs vector grows, so add_subgraph leaves graph_ valid.
TfliteModel::TfliteModel() {
  model_.version = 3;
  model_.description = "handglow";
  model_.buffers.push_back(std::make_unique<tflite::BufferT>());  // buffer 0: no data
  model_.subgraphs.push_back(std::make_unique<tflite::SubGraphT>());
  graph_ = model_.subgraphs.back().get();
}

// Copies the bytes, so the caller's data may go afterwards. The index returned is 1 or more,
// because the constructor has taken 0 for tensors without data.
int TfliteModel::add_buffer(const void* data, size_t size) {
  auto buffer = std::make_unique<tflite::BufferT>();
  buffer->data.resize(size);
  memcpy(buffer->data.data(), data, size);
  model_.buffers.push_back(std::move(buffer));
  return static_cast<int>(model_.buffers.size() - 1);
}

void TfliteModel::add_metadata(const std::string& name, const std::string& value) {
  auto entry = std::make_unique<tflite::MetadataT>();
  entry->name = name;
  entry->buffer = static_cast<uint32_t>(add_buffer(value.data(), value.size()));
  model_.metadata.push_back(std::move(entry));
}

// The tensor starts on buffer 0, which marks its contents as computed at run time; add_constant
// then points it at a buffer of its own.
int TfliteModel::add_tensor(const std::vector<int32_t>& shape, tflite::TensorType type,
                            const std::string& name) {
  auto tensor = std::make_unique<tflite::TensorT>();
  tensor->shape = shape;
  tensor->type = type;
  tensor->name = name;
  tensor->buffer = 0;
  graph_->tensors.push_back(std::move(tensor));
  return static_cast<int>(graph_->tensors.size() - 1);
}

// The values must fill the shape: {2, 3} takes 6 floats, stored as 24 bytes in the machine's own
// byte order.
int TfliteModel::add_constant(const std::vector<int32_t>& shape, const std::vector<float>& values,
                              const std::string& name) {
  const int index = add_tensor(shape, tflite::TensorType_FLOAT32, name);
  graph_->tensors[index]->buffer = add_buffer(values.data(), values.size() * sizeof(float));
  return index;
}

int TfliteModel::add_constant(const std::vector<int32_t>& shape,
                              const std::vector<int32_t>& values, const std::string& name) {
  const int index = add_tensor(shape, tflite::TensorType_INT32, name);
  graph_->tensors[index]->buffer = add_buffer(values.data(), values.size() * sizeof(int32_t));
  return index;
}

// Operators of one kind share an entry: two convolutions give one code and two nodes with the same
// opcode_index. The custom name is part of the match, since custom operators all have the same
// builtin code and differ by name only.
int TfliteModel::operator_code(tflite::BuiltinOperator op, const std::string& custom) {
  for (size_t i = 0; i < model_.operator_codes.size(); ++i) {
    const auto& code = model_.operator_codes[i];
    if (code->builtin_code == op && code->custom_code == custom) return static_cast<int>(i);
  }
  // An operator numbered above 127 gets the placeholder 127 in the old field and its real number
  // in builtin_code; one below 127 has the same number in both.
  auto code = std::make_unique<tflite::OperatorCodeT>();
  code->builtin_code = op;
  code->custom_code = custom;
  // Readers before schema 3a look only at the old 8-bit field.
  code->deprecated_builtin_code = static_cast<int8_t>(
      std::min<int>(op, tflite::BuiltinOperator_PLACEHOLDER_FOR_GREATER_OP_CODES));
  code->version = 1;
  model_.operator_codes.push_back(std::move(code));
  return static_cast<int>(model_.operator_codes.size() - 1);
}

void TfliteModel::add_operator(tflite::BuiltinOperator op, const std::vector<int32_t>& inputs,
                               const std::vector<int32_t>& outputs,
                               tflite::BuiltinOptionsUnion options) {
  auto node = std::make_unique<tflite::OperatorT>();
  node->opcode_index = static_cast<uint32_t>(operator_code(op));
  node->inputs = inputs;
  node->outputs = outputs;
  node->builtin_options = std::move(options);
  graph_->operators.push_back(std::move(node));
}

// No builtin options are set, and the name reaches the file through the operator code, not the
// node.
void TfliteModel::add_custom_operator(const std::string& name,
                                      const std::vector<int32_t>& inputs,
                                      const std::vector<int32_t>& outputs) {
  auto node = std::make_unique<tflite::OperatorT>();
  node->opcode_index = static_cast<uint32_t>(operator_code(tflite::BuiltinOperator_CUSTOM, name));
  node->inputs = inputs;
  node->outputs = outputs;
  graph_->operators.push_back(std::move(node));
}

void TfliteModel::set_inputs(const std::vector<int32_t>& tensors) { graph_->inputs = tensors; }
void TfliteModel::set_outputs(const std::vector<int32_t>& tensors) { graph_->outputs = tensors; }

// Finish has to come before the pointer and size are read. The bytes are copied out because the
// builder frees its own when it goes out of scope.
std::vector<uint8_t> TfliteModel::serialize() const {
  flatbuffers::FlatBufferBuilder builder;
  builder.Finish(tflite::Model::Pack(builder, &model_), tflite::ModelIdentifier());
  return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

int TfliteModel::add_subgraph() {
  model_.subgraphs.push_back(std::make_unique<tflite::SubGraphT>());
  return static_cast<int>(model_.subgraphs.size() - 1);
}

// graph_ is cleared because its subgraph has just been destroyed. The methods that add tensors or
// operators or set inputs and outputs go through it, so they must be called before this one.
void TfliteModel::drop_subgraphs() {
  model_.subgraphs.clear();
  graph_ = nullptr;
}

void TfliteModel::set_version(uint32_t version) { model_.version = version; }

bool TfliteModel::write(const std::string& path) const {
  const auto bytes = serialize();
  // A name of its own beside the file: a reader of path sees the old model or the new one,
  // never part of one, and a failed write leaves the old one in place.
  std::string temporary;
  int file = -1;
  for (int attempt = 0; file < 0 && attempt < 100; ++attempt) {
    // Process 1234 writing m.tflite tries m.tflite.tmp-1234-0 first, then -1 and so on. O_EXCL
    // makes open fail on a name already taken instead of writing into that file; an error other
    // than EEXIST would not be cured by another name.
    temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0 && errno != EEXIST) return false;
  }
  if (file < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop goes on from done.
    const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size();
  // Kept now because close and unlink below may change errno, and the caller is to see the first
  // error.
  int failure = errno;
  if (close(file) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  // The rename comes after a successful close, since close can still report a failed write.
  if (ok && rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (ok) failure = errno;
  unlink(temporary.c_str());
  errno = failure;
  return false;
}
