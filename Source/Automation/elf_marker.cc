// Reading the self-registration marker from a library file with libelf,
// without loading the library (loading would run its initialisers).

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Automation/library_file.h"
#include "Automation/registry_errors.h"
#include "Automation/server_loader.h"

namespace arbora::automation {

namespace {

// Name and descriptor sizes count a terminating NUL when the writer
// included one; compare without it.
std::string_view TrimNul(const char* bytes, size_t size) {
  std::string_view text(bytes, size);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return text;
}

bool HoldsMarker(Elf_Data* data) {
  if (!data || !data->d_buf) return false;
  const auto* bytes = static_cast<const char*>(data->d_buf);
  GElf_Nhdr note;
  size_t name_offset = 0;
  size_t desc_offset = 0;
  for (size_t offset = 0;
       (offset = gelf_getnote(data, offset, &note, &name_offset, &desc_offset)) > 0;) {
    if (note.n_type == kSelfRegisterNoteType &&
        TrimNul(bytes + name_offset, note.n_namesz) == kSelfRegisterNoteOwner &&
        TrimNul(bytes + desc_offset, note.n_descsz) == kSelfRegisterNote) {
      return true;
    }
  }
  return false;
}

bool SectionsHoldMarker(Elf* elf) {
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    if (!gelf_getshdr(section, &header) || header.sh_type != SHT_NOTE) continue;
    for (Elf_Data* data = elf_getdata(section, nullptr); data; data = elf_getdata(section, data)) {
      if (HoldsMarker(data)) return true;
    }
  }
  return false;
}

// For files stripped of their section headers: the notes are still in the
// loadable image, in note segments.
bool SegmentsHoldMarker(Elf* elf) {
  size_t count = 0;
  if (elf_getphdrnum(elf, &count) != 0) return false;
  for (size_t i = 0; i < count; ++i) {
    GElf_Phdr header;
    if (!gelf_getphdr(elf, static_cast<int>(i), &header) || header.p_type != PT_NOTE) continue;
    if (HoldsMarker(elf_getdata_rawchunk(elf, static_cast<int64_t>(header.p_offset),
                                         header.p_filesz, ELF_T_NHDR))) {
      return true;
    }
  }
  return false;
}

}  // namespace

ErrorOr<bool> HasSelfRegisterMarker(std::string_view path) {
  const std::string file(path);
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errors::ModuleNotFound(file, std::strerror(errno));
  // Only a file the loader would take is read for its marker, so a damaged
  // copy is refused here as it would be there, and libelf is never handed
  // offsets past the end of the file.
  if (Status s = CheckLibraryFile(fd, file); !s.ok()) {
    close(fd);
    return s;
  }
  // Sets the version libelf is to work with; required before elf_begin.
  if (elf_version(EV_CURRENT) == EV_NONE) {
    close(fd);
    return errors::Fail(u"the ELF library is out of date");
  }
  Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
  auto finish = [&](ErrorOr<bool> result) {
    elf_end(elf);
    close(fd);
    return result;
  };
  if (!elf || elf_kind(elf) != ELF_K_ELF) {
    return finish(errors::NotALibrary(file, elf ? "not an ELF file" : elf_errmsg(-1)));
  }
  size_t sections = 0;
  if (elf_getshdrnum(elf, &sections) == 0 && sections > 0) return finish(SectionsHoldMarker(elf));
  return finish(SegmentsHoldMarker(elf));
}

}  // namespace arbora::automation
