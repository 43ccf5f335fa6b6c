#pragma once

// Damaged copies of the fixture server library, made at run time: cut short
// at the points a broken copy stops (inside each header, inside a loaded
// segment, one byte short), patched to another machine, class or type, and
// files that were never libraries. Each comes with the part of the error
// description it must give.

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace arbora::testing {

struct DamagedLibrary {
  std::string name;  // what is wrong with it
  std::string path;  // the file, in the test's folder
  std::string says;  // part of the description it must give
};

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture's own layout decides where each cut falls, so the cuts stay
// inside the part they name however the fixture is built.
inline std::vector<DamagedLibrary> MakeDamagedLibraries(const TempFolder& folder,
                                                        const std::string& library) {
  const std::string bytes = FileBytes(library);
  ElfW(Ehdr) header;
  EXPECT_GE(bytes.size(), sizeof header);
  if (bytes.size() < sizeof header) return {};
  std::memcpy(&header, bytes.data(), sizeof header);
  uint64_t last_segment_middle = 0;
  for (size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD && segment.p_filesz > 1) {
      last_segment_middle = segment.p_offset + segment.p_filesz / 2;
    }
  }
  EXPECT_GT(last_segment_middle, 0u);

  auto patched = [&](size_t offset, const void* value, size_t size) {
    std::string copy = bytes;
    copy.replace(offset, size, static_cast<const char*>(value), size);
    return copy;
  };
  const uint16_t other_machine = header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
  const uint16_t executable = ET_EXEC;
  const unsigned char other_class = ELFCLASS64 + ELFCLASS32 - header.e_ident[EI_CLASS];
  struct Made {
    const char* name;
    std::string contents;
    const char* says;
  } const made[] = {
      {"cut inside the identification bytes", bytes.substr(0, 10),
       "cut short at byte 10, before the end of its ELF header (bytes 0 to"},
      {"cut inside the ELF header", bytes.substr(0, 40), "before the end of its ELF header"},
      {"cut inside the program headers", bytes.substr(0, header.e_phoff + header.e_phentsize + 9),
       "before the end of its program headers"},
      {"cut inside a loaded segment", bytes.substr(0, last_segment_middle),
       "before the end of loadable segment"},
      {"one byte short", bytes.substr(0, bytes.size() - 1),
       "before the end of its section headers"},
      {"built for another machine",
       patched(offsetof(ElfW(Ehdr), e_machine), &other_machine, sizeof other_machine),
       "it is built for "},
      {"of the other class", patched(EI_CLASS, &other_class, 1), "-bit, this program is"},
      {"an executable", patched(offsetof(ElfW(Ehdr), e_type), &executable, sizeof executable),
       "it is an executable, not a shared object"},
      {"a text file", "#!/bin/sh\necho not a library\n", "not an ELF file"},
      {"an empty file", "", "the file is empty"},
  };
  std::vector<DamagedLibrary> damaged;
  for (size_t i = 0; i < std::size(made); ++i) {
    const std::string path = folder / ("damaged-" + std::to_string(i) + ".so");
    std::ofstream(path, std::ios::binary) << made[i].contents;
    damaged.push_back({made[i].name, path, made[i].says});
  }
  return damaged;
}

}  // namespace arbora::testing
