#pragma once
// Pages mapped in advance. The first write to each page of fresh memory
// stops the program for the kernel to map it; on virtual machines, where
// every such fault also passes through the hypervisor, a picture of the
// screen's size costs several milliseconds in faults alone. Asking the kernel
// to map a whole buffer in one call costs a fraction of that.
#include <cstddef>

namespace lectorio {

// Maps the whole pages inside [data, data + bytes) for writing, as the first
// write to each would, without changing a byte of them. For buffers that are
// about to be written whole; buffers under kPrefaultMinimum are left alone.
// Returns whether the kernel mapped them; false (and nothing done) on kernels
// older than 5.14, which do not have the call.
bool MapPagesForWriting(void* data, std::size_t bytes);

inline constexpr std::size_t kPrefaultMinimum = 64 * 1024;

// Memory for a large buffer that is written whole soon after: from 4 MB on,
// aligned to and backed by 2 MB pages where the kernel offers them (a few
// hundred faults fewer per megabyte), and mapped in one call. Free it with
// std::free. Null when there is no memory.
void* AllocatePages(std::size_t bytes);

inline constexpr std::size_t kLargePagesMinimum = 4u << 20;

}  // namespace lectorio
