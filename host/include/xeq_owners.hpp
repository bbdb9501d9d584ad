// Owners for what the host hands out to a plug-in or to the host's own
// program: blocks from kpl_mem_alloc, object lists, pointer lists, text
// lists and model files; and host lists of a plug-in's own objects. Each releases its resource through the public C
// call on every exit of the scope that holds it. Header only, over the
// declarations of kpllib.h, qovlib.h, xeqed.h and ygalib.h: a plug-in that
// uses one imports no more than the C call it names.
#pragma once

#include <cstring>
#include <memory>

#include "kpllib.h"
#include "qovlib.h"
#include "xeqed.h"
#include "ygalib.h"

namespace xeq {

struct HostBlockFree {
    void operator()(void* block) const { kpl_mem_free(block); }
};
struct ObjListDestroy {
    void operator()(XeqS_Obj_List* list) const { Xeq_Obj_List_Destroy(list); }
};
// Releases the list's cells and descriptor, never its items.
struct PtrListDestroy {
    void operator()(QovT_Ll_Desc* list) const { kpl_list_destroy(list, 0); }
};
// Releases the list with its items, each a host block.
struct OwnedListDestroy {
    void operator()(QovT_Ll_Desc* list) const { kpl_list_destroy(list, 1); }
};
struct TextlistDestroy {
    void operator()(QovT_Textlist* list) const { Qov_Textlist_Destroy(list); }
};
struct ModelFileDestroy {
    void operator()(YgaS_Model* model) const { Yga_Model_Destroy(model); }
};

// A block from kpl_mem_alloc holding a T (a copied port, a handle).
template <typename T>
using HostBlock = std::unique_ptr<T, HostBlockFree>;
using HostText = HostBlock<char>;
using ObjList = std::unique_ptr<XeqS_Obj_List, ObjListDestroy>;
using PtrList = std::unique_ptr<QovT_Ll_Desc, PtrListDestroy>;
using OwnedList = std::unique_ptr<QovT_Ll_Desc, OwnedListDestroy>;
using Textlist = std::unique_ptr<QovT_Textlist, TextlistDestroy>;
using ModelFile = std::unique_ptr<YgaS_Model, ModelFileDestroy>;

// A list whose descriptor lives in the owner's storage (kpl_list_init):
// its items, host blocks, and its cells are released with it.
class OwnedListValue {
public:
    OwnedListValue() { kpl_list_init(&list_); }
    ~OwnedListValue() {
        while (kpl_list_size(&list_) > 0) kpl_mem_free(kpl_list_remove(&list_, KPLC_LISTPOS_HEAD));
        kpl_list_free(&list_);
    }
    OwnedListValue(const OwnedListValue&) = delete;
    OwnedListValue& operator=(const OwnedListValue&) = delete;

    QovT_Ll_Desc* get() { return &list_; }
    const QovT_Ll_Desc* get() const { return &list_; }

private:
    QovT_Ll_Desc list_;
};

// Host lists whose items are objects made with new: a plug-in's own
// classes, whose operator new yields null when memory runs out.

// A new T appended at the tail of list, or null (nothing appended) when
// memory runs out.
template <typename T>
T* append_new(QovT_Ll_Desc* list) {
    T* item = new T;
    if (item == nullptr) return nullptr;
    if (!kpl_list_insert(list, item, KPLC_LISTPOS_TAIL)) {
        delete item;
        return nullptr;
    }
    return item;
}

// Deletes the items from the last to the first and releases the cells; the
// descriptor stays for its owner (kpl_list_init storage, or kpl_list_create's
// for ObjectList below).
template <typename T>
void delete_objects(QovT_Ll_Desc* list) {
    while (kpl_list_size(list) > 0) delete static_cast<T*>(kpl_list_remove(list, KPLC_LISTPOS_TAIL));
    kpl_list_free(list);
}

// A list from kpl_list_create whose items are objects of T: they are deleted
// with it, the last first.
template <typename T>
struct ObjectListDestroy {
    void operator()(QovT_Ll_Desc* list) const {
        delete_objects<T>(list);
        kpl_list_destroy(list, 0);
    }
};
template <typename T>
using ObjectList = std::unique_ptr<QovT_Ll_Desc, ObjectListDestroy<T>>;

// A host block holding a copy of text; empty for a null text or when memory
// runs out.
inline HostText copy_text(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    HostText copy(static_cast<char*>(kpl_mem_alloc(size)));
    if (copy != nullptr) std::memcpy(copy.get(), text, size);
    return copy;
}

} // namespace xeq
