// Writes TensorFlow Lite models of built-in operators, with the library's own schema: tensors,
// constant buffers and operators go in, a .tflite flat buffer comes out.
#pragma once

#include <tensorflow/lite/schema/schema_generated.h>

#include <cstdint>
#include <string>
#include <vector>

class TfliteModel {
 public:
  TfliteModel();

  // A tensor of activations, or a constant one when values are given; returns its index.
  int add_tensor(const std::vector<int32_t>& shape, tflite::TensorType type, const std::string& name);
  int add_constant(const std::vector<int32_t>& shape, const std::vector<float>& values,
                   const std::string& name);
  int add_constant(const std::vector<int32_t>& shape, const std::vector<int32_t>& values,
                   const std::string& name);

  void add_operator(tflite::BuiltinOperator op, const std::vector<int32_t>& inputs,
                    const std::vector<int32_t>& outputs,
                    tflite::BuiltinOptionsUnion options = {});
  // An operator the built-in resolver does not know, by its custom name.
  void add_custom_operator(const std::string& name, const std::vector<int32_t>& inputs,
                           const std::vector<int32_t>& outputs);
  // A named entry of the model's metadata, which TensorFlow Lite keeps but does not read.
  void add_metadata(const std::string& name, const std::string& value);
  void set_inputs(const std::vector<int32_t>& tensors);
  void set_outputs(const std::vector<int32_t>& tensors);

  // Adds an empty subgraph after the others (the one being written stays the first); returns
  // its index.
  int add_subgraph();
  // Leaves the model without any subgraph, as a damaged file may be.
  void drop_subgraphs();
  // The schema version the file claims; 3, the current one, unless changed.
  void set_version(uint32_t version);
  // The model as a .tflite file's bytes.
  std::vector<uint8_t> serialize() const;
  // Writes the file under a temporary name in its directory and renames it into place; false
  // when that fails, with errno set and the path as it was.
  bool write(const std::string& path) const;

 private:
  int add_buffer(const void* data, size_t size);
  int operator_code(tflite::BuiltinOperator op, const std::string& custom = "");

  tflite::ModelT model_;
  tflite::SubGraphT* graph_;
};
