// The memory-mapped file manager: one read-only mapping per file name, shared
// by reference count among readers that each keep their own cursor.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gxr/gxr.h"
#include "locks.hpp"
#include "posix_file.hpp"

namespace {

// The file interface's list (guarded by the file-manager lock) and the
// service interface's list (no lock); both live as long as the library.
GxrMapRecord* gFileList = nullptr;
// GXR_MemMap opens against this list, so a file already open through GXR_FileOpen is a different
// record here. Its new open then meets that record's exclusive flock and fails with GXR_MAP_OPEN.
GxrMapRecord* gServiceList = nullptr;

// A close that finds no record for the reader.
constexpr int kNotOpen = -1;

// Value-initializes every field, so base becomes null. GXR_MemMapLLAddrFind then finds no record
// for a cleared reader, and closing it again returns kNotOpen.
void clearReader(GxrMapReader* reader) { *reader = GxrMapReader{}; }

// Frees only the record block. The mapping and the name copy must already have been given back
// through GXR_MemMapNTClose and releaseName.
void releaseRecord(GxrMapRecord* record) {
    void* block = record;
    GXR_PtrFree(&block);
}

// GXR_PtrFree accepts a null name, so this also runs on a record whose name was never copied.
// Nulling the field keeps a later call from freeing the copy twice.
void releaseName(GxrMapRecord* record) {
    void* name = record->name;
    GXR_PtrFree(&name);
    record->name = nullptr;
}

// Both read services open and map the file the same way; nothing here tells text from binary.
bool isOpenService(int service) { return service == GXR_IO_OPEN_READ || service == GXR_IO_OPEN_BIN_READ; }

bool isSeekService(int service) {
    return service == GXR_IO_SEEK_CURRENT || service == GXR_IO_SEEK_START || service == GXR_IO_SEEK_END ||
           service == GXR_IO_REWIND;
}

} // namespace

extern "C" {

// The service and pointers are checked before the lock is taken. The lock covers the whole list
// search and insert, and the LockHold destructor gives it back on every return.
int GXR_FileOpen(int service, GxrMapReader* reader, const char* name) {
    if (!isOpenService(service)) return GXR_BAD_SERVICE;
    if (reader == nullptr || name == nullptr) return GXR_NULL_POINTER;
    const gxr::LockHold hold(gxr::fileManagerLock());
    if (hold.status() != GXR_OK) return hold.status();
    return GXR_MemMapOpenManage(&gFileList, reader, name);
}

// Closes under the same lock as GXR_FileOpen, so list changes through this interface are
// serialized. The release's own status is not reported.
int GXR_FileClose(GxrMapReader* reader) {
    if (reader == nullptr) return GXR_NULL_POINTER;
    const gxr::LockHold hold(gxr::fileManagerLock());
    if (hold.status() != GXR_OK) return hold.status();
    return GXR_MemMapCloseManage(&gFileList, reader);
}

// Takes no lock: a read only moves this reader's cursor through a mapping that its reference keeps
// alive.
int GXR_FileRead(GxrMapReader* reader, int count, void* buffer) {
    return GXR_MemMapReadManage(reader, count, buffer);
}

// This is the only place on this path where an unknown service is refused, since
// GXR_MemMapSeekManage returns GXR_OK for one.
int GXR_FileSeek(int service, GxrMapReader* reader, int offset) {
    if (!isSeekService(service)) return GXR_BAD_SERVICE;
    return GXR_MemMapSeekManage(service, reader, offset);
}

int GXR_FileTell(const GxrMapReader* reader, int* offset) {
    if (reader == nullptr || offset == nullptr) return GXR_NULL_POINTER;
    *offset = reader->offset;
    return GXR_OK;
}

// Returns 1 for a null reader, and for a cleared reader (size 0, offset 0), as well as at or past
// the end.
int GXR_FileEof(const GxrMapReader* reader) {
    return reader == nullptr || reader->offset >= reader->size ? 1 : 0;
}

// countOrOffset is the byte count for GXR_IO_READ and the offset for the seek services. buffer is
// used only by read and offset only by tell. No lock is taken, and null checks are left to the
// called functions.
int GXR_MemMap(int service, GxrMapReader* reader, const char* name, int countOrOffset, void* buffer,
               int* offset) {
    switch (service) {
    case GXR_IO_READ:
        return GXR_MemMapReadManage(reader, countOrOffset, buffer);
    case GXR_IO_OPEN_READ:
    case GXR_IO_OPEN_BIN_READ:
        return GXR_MemMapOpenManage(&gServiceList, reader, name);
    case GXR_IO_SEEK_CURRENT:
    case GXR_IO_SEEK_START:
    case GXR_IO_SEEK_END:
    case GXR_IO_REWIND:
        return GXR_MemMapSeekManage(service, reader, countOrOffset);
    case GXR_IO_TELL:
        return GXR_FileTell(reader, offset);
    case GXR_IO_CLOSE:
        return GXR_MemMapCloseManage(&gServiceList, reader);
    default:
        return GXR_BAD_SERVICE;
    }
}

// Shares one record per name: an existing record is reused, and a missing one is made at the
// sorted position found. Each success adds one reference that a close must match. For example,
// opening the same name twice gives references 2, and both readers get the same base. A failure
// leaves the reader cleared, so closing it returns kNotOpen.
int GXR_MemMapOpenManage(GxrMapRecord** list, GxrMapReader* reader, const char* name) {
    if (list == nullptr || reader == nullptr || name == nullptr) return GXR_NULL_POINTER;
    clearReader(reader);
    GxrMapRecord* record = nullptr;
    int position = 0;
    // The status is not checked: every pointer was tested above, so the search returns GXR_OK.
    GXR_MemMapLLSortPosFind(list, name, &record, &position);
    if (record == nullptr) {
        const int status = GXR_MemMapNewMake(list, name, position, &record);
        if (status != GXR_OK) return status;
    }
    // The reader starts at offset 0, left by clearReader, with current and base both at the mapped
    // view.
    reader->size = record->size;
    reader->current = record->view;
    reader->base = record->view;
    ++record->references;
    return GXR_OK;
}

// The record is found by the reader's base address, not by name. A reader from the other list, or
// one already closed, gives kNotOpen (-1) rather than a GXR status.
int GXR_MemMapCloseManage(GxrMapRecord** list, GxrMapReader* reader) {
    if (list == nullptr || reader == nullptr) return GXR_NULL_POINTER;
    GxrMapRecord* record = nullptr;
    int index = 0;
    if (GXR_MemMapLLAddrFind(list, reader, &record, &index) != GXR_OK) return kNotOpen;
    // On the last reference the mapping and name go first, because GXR_MemMapLLNodeDelete frees
    // the record block itself.
    if (--record->references == 0) {
        GXR_MemMapNTClose(record);
        releaseName(record);
        GXR_MemMapLLNodeDelete(list, index);
    }
    clearReader(reader);
    return GXR_OK;
}

// Copies min(count, bytes left) and treats a short read as success. For example, size 10, offset
// 8, count 5 gives left 2, and offset becomes 10. At the end, or with count 0, nothing is copied
// and GXR_OK is still returned, so the caller learns the amount only by comparing offsets.
int GXR_MemMapReadManage(GxrMapReader* reader, int count, void* buffer) {
    if (reader == nullptr) return GXR_NULL_POINTER;
    if (count < 0) return GXR_NEGATIVE_INPUT;
    // Clamps to 0 so that an offset beyond size yields a zero-byte read rather than a negative
    // count.
    const int32_t left = std::max<int32_t>(reader->size - reader->offset, 0);
    const int32_t n = std::min<int32_t>(count, left);
    if (n == 0) return GXR_OK;
    // A null buffer is refused only when bytes would be copied.
    if (buffer == nullptr) return GXR_NULL_POINTER;
    std::memcpy(buffer, reader->current, static_cast<size_t>(n));
    reader->current += n;
    reader->offset += n;
    return GXR_OK;
}

// A seek to exactly size is allowed and leaves the reader at end of file. Every refusal except the
// one from the end leaves the cursor where it was. For example, size 10, offset 10 and
// SEEK_CURRENT +5 gives target 15 and GXR_SEEK_PAST_END with no move.
int GXR_MemMapSeekManage(int service, GxrMapReader* reader, int offset) {
    if (reader == nullptr) return GXR_NULL_POINTER;
    // 64-bit arithmetic: offset + a 32-bit position must not wrap.
    const int64_t size = reader->size;
    int64_t target = 0;
    switch (service) {
    case GXR_IO_SEEK_START:
        target = offset;
        if (target < 0) return GXR_SEEK_BEFORE_START;
        if (target > size) return GXR_SEEK_PAST_END;
        break;
    case GXR_IO_REWIND:
        target = 0;
        break;
    case GXR_IO_SEEK_CURRENT:
        target = int64_t{reader->offset} + offset;
        if (offset >= 0 && target > size) return GXR_SEEK_PAST_END;
        if (offset < 0 && target < 0) return GXR_SEEK_BEFORE_START;
        break;
    case GXR_IO_SEEK_END:
        // With size 10, offset -4 gives target 6. Offset -15 gives -5, which takes the branch
        // below.
        target = size + offset;
        if (offset > 0) return GXR_SEEK_PAST_END;
        if (target < 0) {
            // Seeking back past the start from the end lands on the start.
            reader->offset = 0;
            reader->current = reader->base;
            return GXR_SEEK_BEFORE_START;
        }
        break;
    default:
        // An unrecognized service returns GXR_OK without moving the cursor.
        return GXR_OK;
    }
    // The narrowing keeps the value because 0 <= target <= size, and size fits in 32 bits.
    reader->offset = static_cast<int32_t>(target);
    reader->current = reader->base + target;
    return GXR_OK;
}

// Builds a record in zero-filled memory: the file is mapped, the name copied and the record linked
// at position, each step undone when a later one fails. The new record has references 0, which the
// caller raises. Only a record linked into the list is returned.
int GXR_MemMapNewMake(GxrMapRecord** list, const char* name, int position, GxrMapRecord** record) {
    if (list == nullptr || name == nullptr || record == nullptr) return GXR_NULL_POINTER;
    void* block = nullptr;
    if (GXR_MemGet(&block, 1, sizeof(GxrMapRecord)) != GXR_OK) return GXR_NO_MEMORY;
    auto* made = static_cast<GxrMapRecord*>(block);
    int status = GXR_MemMapNTOpen(name, made);
    if (status == GXR_OK) {
        const size_t length = std::strlen(name);
        void* copy = nullptr;
        status = GXR_MemGet(&copy, length + 1, 1);
        if (status == GXR_OK) {
            std::memcpy(copy, name, length + 1);
            made->name = static_cast<char*>(copy);
            status = GXR_MemMapLLInsert(list, made, position);
        }
        // Reached when the name copy or the insert failed. The mapping made above is given back,
        // and releaseName ignores a name that was never copied.
        if (status != GXR_OK) {
            GXR_MemMapNTClose(made);
            releaseName(made);
        }
    }
    if (status != GXR_OK) {
        releaseRecord(made);
        return status;
    }
    *record = made;
    return GXR_OK;
}

// The flock lasts as long as the descriptor, which is until GXR_MemMapNTClose. On any early
// return, the UniqueFd and Mapping destructors close and unmap. The record takes ownership only
// through the final release() calls.
int GXR_MemMapNTOpen(const char* name, GxrMapRecord* record) {
    if (name == nullptr || record == nullptr) return GXR_NULL_POINTER;
    // No sharing: an exclusive flock, which a second open of the same file
    // under another name (or by another process using this library) refuses.
    gxr::UniqueFd fd = gxr::openLocked(name, O_RDONLY, LOCK_EX);
    if (!fd.valid()) return GXR_MAP_OPEN;
    struct stat info;
    // Sizes and offsets cross the interface as 32-bit signed integers.
    if (::fstat(fd.get(), &info) != 0 || info.st_size > INT32_MAX) return GXR_FILE_SIZE;
    // Empty files are refused here because mapWhole fails for a length of 0.
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return GXR_MAP_OPEN;
    gxr::Mapping view = gxr::mapWhole(fd.get(), static_cast<size_t>(info.st_size), PROT_READ);
    if (!view.valid()) return GXR_MAP_VIEW;
    record->size = static_cast<int32_t>(info.st_size);
    // data() is read before release(), which resets the Mapping's address.
    record->view = static_cast<const char*>(view.data());
    record->mapping = view.release();
    record->file = fd.release();
    return GXR_OK;
}

// Running this on an already-closed record does nothing, because the fields are reset below and
// mapping stays null.
int GXR_MemMapNTClose(GxrMapRecord* record) {
    if (record == nullptr) return GXR_NULL_POINTER;
    // Only a record that was opened holds a descriptor: a zero-filled one
    // would otherwise close descriptor 0.
    if (record->mapping != nullptr) {
        ::munmap(record->mapping, static_cast<size_t>(record->size));
        ::close(record->file);
    }
    record->view = nullptr;
    record->mapping = nullptr;
    record->file = -1;
    return GXR_OK;
}

// The list is kept in ascending strcmp order. position counts the names that sort before name,
// which is the index that keeps the order on insert. For example, with "a" and "c", "b" gives
// position 1 and no match, while "c" gives position 1 and that record. An empty list gives 0.
int GXR_MemMapLLSortPosFind(GxrMapRecord** list, const char* name, GxrMapRecord** found, int* position) {
    if (list == nullptr || name == nullptr || found == nullptr || position == nullptr) {
        return GXR_NULL_POINTER;
    }
    int passed = 0;
    GxrMapRecord* record = *list;
    // strcmp compares as unsigned bytes, a shorter prefix first.
    while (record != nullptr && std::strcmp(record->name, name) < 0) {
        record = record->next;
        ++passed;
    }
    *found = (record != nullptr && std::strcmp(record->name, name) == 0) ? record : nullptr;
    *position = passed;
    return GXR_OK;
}

// Matches by mapped address in a linear walk. index stays -1 when nothing matches.
int GXR_MemMapLLAddrFind(GxrMapRecord** list, const GxrMapReader* reader, GxrMapRecord** found, int* index) {
    if (list == nullptr || reader == nullptr || found == nullptr || index == nullptr) {
        return GXR_NULL_POINTER;
    }
    *found = nullptr;
    *index = -1;
    if (reader->base == nullptr) return GXR_NO_MATCH;
    int at = 0;
    for (GxrMapRecord* record = *list; record != nullptr; record = record->next, ++at) {
        if (record->view == reader->base) {
            *found = record;
            *index = at;
            return GXR_OK;
        }
    }
    return GXR_NO_MATCH;
}

// previous is null when index is 0. An index at or past the list's length, or a null first, gives
// GXR_NO_MATCH.
int GXR_MemMapLLReferenceGet(GxrMapRecord* first, int index, GxrMapRecord** record, GxrMapRecord** previous) {
    if (record == nullptr || previous == nullptr) return GXR_NULL_POINTER;
    *record = nullptr;
    *previous = nullptr;
    if (index < 0) return GXR_NO_MATCH;
    GxrMapRecord* before = nullptr;
    GxrMapRecord* at = first;
    for (int i = 0; i < index && at != nullptr; ++i) {
        before = at;
        at = at->next;
    }
    if (at == nullptr) return GXR_NO_MATCH;
    *record = at;
    *previous = before;
    return GXR_OK;
}

// Links the record so it becomes the one at position. For example, position 2 in a two-record list
// links it after the second record. A position greater than the length gives GXR_NO_MATCH and
// leaves the record unlinked.
int GXR_MemMapLLInsert(GxrMapRecord** list, GxrMapRecord* record, int position) {
    if (list == nullptr || record == nullptr) return GXR_NULL_POINTER;
    if (position == 0) {
        record->next = *list;
        *list = record;
        return GXR_OK;
    }
    GxrMapRecord* after = nullptr;
    GxrMapRecord* unused = nullptr;
    const int status = GXR_MemMapLLReferenceGet(*list, position - 1, &after, &unused);
    if (status != GXR_OK) return status;
    record->next = after->next;
    after->next = record;
    return GXR_OK;
}

// Unlinks and frees only the record block; its mapping and name are the caller's to give back
// first.
int GXR_MemMapLLNodeDelete(GxrMapRecord** list, int index) {
    if (list == nullptr) return GXR_NULL_POINTER;
    GxrMapRecord* record = nullptr;
    GxrMapRecord* previous = nullptr;
    const int status = GXR_MemMapLLReferenceGet(*list, index, &record, &previous);
    if (status != GXR_OK) return status;
    (previous == nullptr ? *list : previous->next) = record->next;
    releaseRecord(record);
    return GXR_OK;
}

} // extern "C"
