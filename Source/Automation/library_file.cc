/*
 * Decides whether a file is a shared object that this process could load, without mapping it. The
 * path overload opens the file and passes the descriptor to the other overload, which takes the
 * size from fstat once and gives it to a Checker. The Checker goes through ident, header, segments
 * and sections in that order, because each step relies on fields the one before has read or
 * confirmed. The first failing Status is returned unchanged.
 */
#include "Automation/library_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Automation/registry_errors.h"

namespace arbora::automation {

namespace {

// The headers are read as this build's own structures: a file of another
// class or byte order is refused before any field past e_ident is read.
using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

// This follows the build and not the kernel: a 32-bit build accepts only ELFCLASS32 files, even on
// a 64-bit system.
constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kNativeData =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

#if defined(__x86_64__)
// One branch is chosen at compile time, and an architecture without a branch stops the build. A
// new one needs a branch here and, for a readable message, a case in MachineName.
constexpr uint16_t kNativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kNativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kNativeMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kNativeMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kNativeMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr uint16_t kNativeMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr uint16_t kNativeMachine = EM_S390;
#elif defined(__loongarch__)
constexpr uint16_t kNativeMachine = EM_LOONGARCH;
#else
#error "the ELF machine number of this architecture is not known here"
#endif

std::string MachineName(uint16_t machine) {
  switch (machine) {
    case EM_X86_64:
      return "x86-64";
    case EM_AARCH64:
      return "AArch64";
    case EM_386:
      return "i386";
    case EM_ARM:
      return "ARM";
    case EM_RISCV:
      return "RISC-V";
    case EM_PPC64:
      return "PowerPC64";
    case EM_S390:
      return "S/390";
    case EM_LOONGARCH:
      return "LoongArch";
  }
  return "machine number " + std::to_string(machine);
}

const char* ByteOrderName(unsigned char data) {
  return data == ELFDATA2LSB ? "little-endian" : data == ELFDATA2MSB ? "big-endian" : "unknown";
}

// The results complete the sentence "it is ..., not a shared object". ET_DYN has no case because
// CheckHeader calls this only for other types; type 0 reads "it is of ELF type 0, not a shared
// object".
std::string TypeName(uint16_t type) {
  switch (type) {
    case ET_REL:
      return "a relocatable object";
    case ET_EXEC:
      return "an executable";
    case ET_CORE:
      return "a core file";
  }
  return "of ELF type " + std::to_string(type);
}

// The checks below walk the headers in file order and stop at the first
// fault; each yields this so that messages read alike.
class Checker {
 public:
  Checker(int fd, std::string_view path, uint64_t size) : fd_(fd), path_(path), size_(size) {}

  Status Run() {
    if (size_ == 0) return Bad("the file is empty");
    if (Status s = CheckIdent(); !s.ok()) return s;
    if (Status s = CheckHeader(); !s.ok()) return s;
    if (Status s = CheckSegments(); !s.ok()) return s;
    return CheckSections();
  }

 private:
  Status Bad(std::string_view why) const { return errors::NotALibrary(path_, why); }

  // OK when `what`, `length` bytes from `offset`, lies within the file.
  Status Within(const std::string& what, uint64_t offset, uint64_t length) const {
    // Offset and length come from the file, so their sum may wrap: 0xFFFFFFFFFFFFFFF0 + 0x20 would
    // become 0x10 and pass the comparison below.
    uint64_t end = 0;
    if (__builtin_add_overflow(offset, length, &end)) {
      return Bad(what + " lies beyond any possible file size");
    }
    // A range that ends exactly at size_ passes. In a 1000-byte file, 64 bytes from offset 960
    // fail with "bytes 960 to 1024".
    if (end <= size_) return Status();
    return Bad("cut short at byte " + std::to_string(size_) + ", before the end of " + what +
               " (bytes " + std::to_string(offset) + " to " + std::to_string(end) + ")");
  }

  // Pointer, length and offset advance together after each partial read, and an interrupted call
  // is simply repeated. A length of zero reads nothing and is OK. Callers check the range against
  // size_ first, which is what lets a zero return be reported as shrinking.
  Status Read(void* out, uint64_t length, uint64_t offset) const {
    auto* bytes = static_cast<char*>(out);
    while (length > 0) {
      const ssize_t got = pread(fd_, bytes, length, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errors::ModuleNotFound(path_, std::strerror(errno));
      // Only a file shrinking since fstat gives a short read: checked
      // ranges are within the size it had.
      if (got == 0) return Bad("the file shrank while it was read");
      bytes += got;
      length -= static_cast<uint64_t>(got);
      offset += static_cast<uint64_t>(got);
    }
    return Status();
  }

  Status CheckIdent() {
    // Reading only what exists gives a tiny file the fitting message: two bytes that match the
    // start of the magic are reported as cut short, two other bytes as not an ELF file.
    const uint64_t have = size_ < EI_NIDENT ? size_ : EI_NIDENT;
    if (Status s = Read(header_.e_ident, have, 0); !s.ok()) return s;
    const uint64_t magic = have < SELFMAG ? have : SELFMAG;
    if (std::memcmp(header_.e_ident, ELFMAG, magic) != 0) return Bad("not an ELF file");
    // The size is below EI_NIDENT here, so this Within is certain to fail and serves to word the
    // cut-short message.
    if (have < EI_NIDENT) return Within("its ELF header", 0, sizeof(Ehdr));
    const unsigned char elf_class = header_.e_ident[EI_CLASS];
    if (elf_class != kNativeClass) {
      return Bad(std::string(elf_class == ELFCLASS32   ? "it is 32-bit"
                             : elf_class == ELFCLASS64 ? "it is 64-bit"
                                                       : "its ELF class is unknown") +
                 ", this program is " + std::to_string(__ELF_NATIVE_CLASS) + "-bit");
    }
    if (header_.e_ident[EI_DATA] != kNativeData) {
      return Bad(std::string("its byte order is ") + ByteOrderName(header_.e_ident[EI_DATA]) +
                 ", this machine's is " + ByteOrderName(kNativeData));
    }
    if (header_.e_ident[EI_VERSION] != EV_CURRENT) return Bad("its ELF version is unknown");
    return Status();
  }

  Status CheckHeader() {
    if (Status s = Within("its ELF header", 0, sizeof(Ehdr)); !s.ok()) return s;
    if (Status s = Read(&header_, sizeof(Ehdr), 0); !s.ok()) return s;
    if (header_.e_machine != kNativeMachine) {
      return Bad("it is built for " + MachineName(header_.e_machine) + ", this machine is " +
                 MachineName(kNativeMachine));
    }
    if (header_.e_type != ET_DYN) {
      return Bad("it is " + TypeName(header_.e_type) + ", not a shared object");
    }
    // This is the header's own version field, separate from the EI_VERSION byte that CheckIdent
    // looked at.
    if (header_.e_version != EV_CURRENT) return Bad("its ELF version is unknown");
    return Status();
  }

  Status CheckSegments() {
    if (header_.e_phnum == 0) return Bad("it has no program headers");
    // The table is read straight into an array of Phdr, so with any other entry size every entry
    // after the first would be read from the wrong place.
    if (header_.e_phentsize != sizeof(Phdr)) {
      return Bad("its program headers are " + std::to_string(header_.e_phentsize) +
                 " bytes each, not " + std::to_string(sizeof(Phdr)));
    }
    // The count has 16 bits, so with 56-byte entries the table is at most 65535 * 56 = 3669960
    // bytes and the product needs no overflow check.
    const uint64_t table = uint64_t{header_.e_phnum} * sizeof(Phdr);
    if (Status s = Within("its program headers", header_.e_phoff, table); !s.ok()) return s;
    std::vector<Phdr> segments(header_.e_phnum);
    if (Status s = Read(segments.data(), table, header_.e_phoff); !s.ok()) return s;
    bool loadable = false;
    for (size_t i = 0; i < segments.size(); ++i) {
      const Phdr& segment = segments[i];
      loadable = loadable || segment.p_type == PT_LOAD;
      // A segment without file bytes cannot be cut short, so its offset is ignored. It still
      // counts as loadable, since the flag is set before this line.
      if (segment.p_filesz == 0) continue;
      const std::string what =
          (segment.p_type == PT_LOAD ? "loadable segment " : "segment ") + std::to_string(i);
      if (Status s = Within(what, segment.p_offset, segment.p_filesz); !s.ok()) return s;
    }
    return loadable ? Status() : Bad("it has no loadable segments");
  }

  // Section headers are optional (stripped files have none), but when they
  // are there the marker reader walks them, so they must be whole.
  Status CheckSections() {
    if (header_.e_shoff == 0) return Status();
    if (header_.e_shentsize != sizeof(Shdr)) {
      return Bad("its section headers are " + std::to_string(header_.e_shentsize) +
                 " bytes each, not " + std::to_string(sizeof(Shdr)));
    }
    uint64_t count = header_.e_shnum;
    if (count == 0) {
      // Too many sections for e_shnum: the count is in section 0's size.
      Shdr first;
      // The table's length is not known yet, so just the first entry is checked and read here; the
      // whole table is checked again below.
      if (Status s = Within("its section headers", header_.e_shoff, sizeof(Shdr)); !s.ok()) {
        return s;
      }
      if (Status s = Read(&first, sizeof(Shdr), header_.e_shoff); !s.ok()) return s;
      count = first.sh_size;
    }
    uint64_t table = 0;
    // The count can be a full sh_size from the file. With 64-byte entries, a count of 2^58 would
    // wrap the table size to 0 and pass the next check.
    if (__builtin_mul_overflow(count, sizeof(Shdr), &table)) {
      return Bad("its section count is impossibly large");
    }
    if (Status s = Within("its section headers", header_.e_shoff, table); !s.ok()) return s;
    // Allocating after the range check bounds the memory by the file's size, whatever count the
    // header claims.
    std::vector<Shdr> sections(count);
    if (Status s = Read(sections.data(), table, header_.e_shoff); !s.ok()) return s;
    for (size_t i = 0; i < sections.size(); ++i) {
      const Shdr& section = sections[i];
      // A SHT_NOBITS section such as .bss states a size but occupies no file space, so in a sound
      // file its range may run past the end.
      if (section.sh_type == SHT_NOBITS || section.sh_size == 0) continue;
      if (Status s = Within("section " + std::to_string(i), section.sh_offset, section.sh_size);
          !s.ok()) {
        return s;
      }
    }
    return Status();
  }

  // The descriptor and the path's characters are borrowed: the caller keeps both alive during
  // Run() and closes the descriptor itself.
  const int fd_;
  const std::string_view path_;
  const uint64_t size_;
  // CheckIdent fills only the leading ident bytes, and CheckHeader then reads the whole structure.
  // The segment and section checks depend on that second read.
  Ehdr header_{};
};

}  // namespace

Status CheckLibraryFile(int fd, std::string_view path) {
  struct stat info;
  if (fstat(fd, &info) != 0) return errors::ModuleNotFound(path, std::strerror(errno));
  // This comes before the Checker because st_size is a dependable byte count for regular files,
  // and every range check rests on it.
  if (!S_ISREG(info.st_mode)) return errors::NotALibrary(path, "not a regular file");
  return Checker(fd, path, static_cast<uint64_t>(info.st_size)).Run();
}

Status CheckLibraryFile(std::string_view path) {
  // open() needs a terminated string, which a string_view does not promise.
  const std::string file(path);
  // Non-blocking so that a named pipe is refused by the check rather than
  // waited on; reads of a regular file ignore the flag.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errors::ModuleNotFound(file, std::strerror(errno));
  // The result is held in a variable so that the descriptor is closed on success and failure
  // alike.
  Status result = CheckLibraryFile(fd, file);
  close(fd);
  return result;
}

}  // namespace arbora::automation
