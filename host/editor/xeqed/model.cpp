/*
 * Keeps the process-wide handle table, the set of live models that model handles are checked
 * against, and the current model. Every Obj takes a handle when constructed and gives it back when
 * destroyed; the slot's generation then rises, so old handles stop resolving even after the slot
 * is reused. Models index their objects by name and type, and add_object and rename keep by_hname
 * in step. Deep copies of compound attributes build fresh row objects, each with its own handle
 * and a name derived from its owner. copy_bounded writes text into C buffers without splitting
 * UTF-8 characters.
 */
#include "model.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace xeq {
namespace {

// Handle = generation << 32 | (slot index + 1); 0 is never a handle.
struct Slot {
    Obj* obj = nullptr;
    uint32_t generation = 1;
};

struct HandleTable {
    std::vector<Slot> slots;
    std::vector<uint32_t> free_slots;

    // A freed slot is reused with its raised generation. Example: the first object gets slot 0 at
    // generation 1, handle (1<<32)|1. Once it is removed, the next one gets (2<<32)|1, and the old
    // handle fails find.
    XeqT_Obj_Handle add(Obj* obj) {
        uint32_t index;
        if (!free_slots.empty()) {
            index = free_slots.back();
            free_slots.pop_back();
        } else {
            index = static_cast<uint32_t>(slots.size());
            slots.push_back({});
        }
        slots[index].obj = obj;
        return (uint64_t{slots[index].generation} << 32) | (uint64_t{index} + 1);
    }

    void remove(XeqT_Obj_Handle handle) {
        // Expects a live handle that add returned. The low half minus one is the slot index.
        const uint32_t index = static_cast<uint32_t>(handle & 0xffffffffu) - 1;
        slots[index].obj = nullptr;
        ++slots[index].generation;
        free_slots.push_back(index);
    }

    Obj* find(XeqT_Obj_Handle handle) const {
        const uint64_t low = handle & 0xffffffffu;
        // A zero low half, or one beyond the table, gives null rather than an out-of-range read.
        if (low == 0 || low > slots.size()) return nullptr;
        const Slot& slot = slots[low - 1];
        return slot.generation == (handle >> 32) ? slot.obj : nullptr;
    }
};

// The host's object table and model set: the editor's process-wide state.
HandleTable& handles() {
    static HandleTable table;
    return table;
}

std::unordered_set<const Model*>& live_models() {
    static std::unordered_set<const Model*> models;
    return models;
}

// Cleared by ~Model when the current model dies, so it never points at a destroyed model.
Model* g_current = nullptr;

} // namespace

// Compares only the field the kind uses. Integer, Toggle and Compound all compare i.
bool Scalar::operator==(const Scalar& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::Double:
        return d == other.d;
    case Kind::Text:
        return text == other.text;
    default:
        return i == other.i;
    }
}

Obj::Obj(XeqT_Obj_Type obj_type, Model* owner_model, std::string name)
    : type(obj_type), model(owner_model), hname(std::move(name)) {
    // The handle is taken in the constructor, so every Obj, rows and templates included, resolves
    // from the moment it exists.
    handle = handles().add(this);
}

Obj::~Obj() { handles().remove(handle); }

Attr* Obj::find(std::string_view name) {
    for (Attr& a : attrs)
        if (a.name == name) return &a;
    return nullptr;
}

// The const overload reuses the non-const search; it only reads.
const Attr* Obj::find(std::string_view name) const { return const_cast<Obj*>(this)->find(name); }

Attr& Obj::add(Attr attr) {
    // The returned reference is valid only until a later add reallocates attrs.
    attrs.push_back(std::move(attr));
    return attrs.back();
}

Model::Model(std::string model_name) : name(std::move(model_name)) {
    live_models().insert(this);
    // top is reachable through by_hname under "top" but is kept out of objects and by_type.
    top = std::make_unique<Obj>(XEQC_OBJ_SUBNET, this, "top");
    by_hname[top->hname] = top.get();
}

Model::~Model() {
    live_models().erase(this);
    if (g_current == this) g_current = nullptr;
}

Obj& Model::add_object(XeqT_Obj_Type type, std::string hname) {
    objects.push_back(std::make_unique<Obj>(type, this, std::move(hname)));
    Obj& obj = *objects.back();
    // An existing entry with the same name is overwritten, so look-up by name finds the newest
    // object.
    by_hname[obj.hname] = &obj;
    by_type[type].push_back(&obj);
    return obj;
}

// Renaming to the object's own current name succeeds with no change. A name held by another object
// fails and leaves everything as it was.
bool Model::rename(Obj& obj, const std::string& hname) {
    auto taken = by_hname.find(hname);
    if (taken != by_hname.end()) return taken->second == &obj;
    auto it = by_hname.find(obj.hname);
    if (it != by_hname.end() && it->second == &obj) by_hname.erase(it);
    obj.hname = hname;
    by_hname[hname] = &obj;
    return true;
}

Obj* resolve(XeqT_Obj_Handle handle) { return handles().find(handle); }

std::unique_ptr<Obj> make_compound(Obj& owner, const std::string& attr_name) {
    // Names nest under the owner. Example: "n1" with "IP Routing Parameters" gives "n1.IP Routing
    // Parameters", and its first row "n1.IP Routing Parameters [0]".
    return std::make_unique<Obj>(XEQC_OBJ_COMPOUND_ATTR, owner.model, owner.hname + "." + attr_name);
}

std::unique_ptr<Obj> make_row(Obj& compound, size_t index) {
    return std::make_unique<Obj>(XEQC_OBJ_ATTR_ROW, compound.model,
                                 compound.hname + " [" + std::to_string(index) + "]");
}

static void copy_attrs(const Obj& from, Obj& to) {
    to.attrs.reserve(from.attrs.size());
    for (const Attr& a : from.attrs) to.add(clone_attr(a, to, a.name));
}

std::unique_ptr<Obj> clone_compound(const Obj& from, Obj& owner, const std::string& name) {
    auto copy = make_compound(owner, name);
    // The copy's template is a new row object with its own handle, filled from the source's
    // template.
    if (from.row_template) {
        copy->row_template =
            std::make_unique<Obj>(XEQC_OBJ_ATTR_ROW, owner.model, copy->hname + " [template]");
        copy_attrs(*from.row_template, *copy->row_template);
    }
    copy->rows.reserve(from.rows.size());
    for (size_t r = 0; r < from.rows.size(); ++r) {
        copy->rows.push_back(make_row(*copy, r));
        copy_attrs(*from.rows[r], *copy->rows.back());
    }
    return copy;
}

Attr clone_attr(const Attr& attr, Obj& owner, const std::string& name) {
    Attr copy;
    copy.name = name;
    copy.value = attr.value;
    copy.symbols = attr.symbols;
    if (attr.compound) copy.compound = clone_compound(*attr.compound, owner, name);
    return copy;
}

// Shrinking destroys the trailing rows and retires their handles. Growing names each new row by
// its index and copies the template's attributes; rows stay empty when there is no template.
void resize_rows(Obj& compound, size_t count) {
    if (count < compound.rows.size()) {
        compound.rows.resize(count);
        return;
    }
    compound.rows.reserve(count);
    while (compound.rows.size() < count) {
        compound.rows.push_back(make_row(compound, compound.rows.size()));
        if (compound.row_template) copy_attrs(*compound.row_template, *compound.rows.back());
    }
}

Model* current_model() { return g_current; }
void set_current_model(Model* model) { g_current = model; }
bool model_alive(const Model* model) { return model && live_models().count(model) != 0; }

// Where to cut text at or before cut so that no UTF-8 character is split:
// back to the first byte of the character the cut falls in. Bytes that are
// not UTF-8 are cut where they fall.
static size_t before_split_character(std::string_view text, size_t cut) {
    // A continuation byte has the form 10xxxxxx.
    const auto continuation = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    size_t start = cut;
    while (start > 0 && cut - start < 3 && continuation(start)) --start;
    // Example: "aé" is 61 C3 A9; a cut at 2 falls on A9, steps back to 1, and C3 is at least C2,
    // so the text is cut at 1, leaving "a". With no continuation at the cut, or no valid lead
    // byte, the cut stays.
    return start < cut && static_cast<unsigned char>(text[start]) >= 0xC2 ? start : cut;
}

void copy_bounded(std::string_view text, char* buffer, size_t size) {
    // A null buffer or zero size writes nothing, not even the terminator.
    if (!buffer || size == 0) return;
    // size-1 leaves room for the terminator. Text that fits whole is never moved back.
    size_t n = std::min(text.size(), size - 1);
    if (n < text.size()) n = before_split_character(text, n);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace xeq
