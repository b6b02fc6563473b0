# Finds libtorch's C++ API as Debian packages it. Debian's TorchConfig.cmake warns about a
# profiler library its package leaves out and drags in Caffe2's and protobuf's targets; the
# training tool needs only the three libraries and the two header trees.
#
# Defines the imported target LibTorch::LibTorch; its headers come in as system headers.
find_path(LibTorch_API_INCLUDE_DIR torch/torch.h PATH_SUFFIXES torch/csrc/api/include)
find_path(LibTorch_INCLUDE_DIR ATen/ATen.h)
find_library(LibTorch_torch_LIBRARY NAMES torch)
find_library(LibTorch_torch_cpu_LIBRARY NAMES torch_cpu)
find_library(LibTorch_c10_LIBRARY NAMES c10)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibTorch
  REQUIRED_VARS LibTorch_torch_LIBRARY LibTorch_torch_cpu_LIBRARY LibTorch_c10_LIBRARY
                LibTorch_API_INCLUDE_DIR LibTorch_INCLUDE_DIR)

if(LibTorch_FOUND AND NOT TARGET LibTorch::LibTorch)
  add_library(LibTorch::LibTorch INTERFACE IMPORTED)
  set_target_properties(LibTorch::LibTorch PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LibTorch_API_INCLUDE_DIR};${LibTorch_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES
      "${LibTorch_torch_LIBRARY};${LibTorch_torch_cpu_LIBRARY};${LibTorch_c10_LIBRARY}")
endif()
mark_as_advanced(LibTorch_API_INCLUDE_DIR LibTorch_INCLUDE_DIR LibTorch_torch_LIBRARY
                 LibTorch_torch_cpu_LIBRARY LibTorch_c10_LIBRARY)
