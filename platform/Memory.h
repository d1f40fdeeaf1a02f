// Hints about memory to the system.
#pragma once

#include <cstddef>

namespace os {

// Asks for the untouched block to be backed by large pages where the system has them.
// A table of a million entries touched page by ordinary page takes some ten thousand page
// faults, which on a virtual machine cost more than the work done with the table. Only a
// hint: without it the block works the same.
void PreferLargePages(void* block, std::size_t bytes);

}  // namespace os
