// The editor's view of a model: the top object, where plug-ins install what
// they make, and per object its user-interface status and selection, per
// model the zoom target. None of it is saved with the model.
#include "model.hpp"
#include "xeq_host.h"

using namespace xeq;

namespace {
Model* live_model(XeqT_Model_Handle handle) {
    // A handle is the Model's address. It is used only after model_alive confirms it, so a closed
    // model gives null rather than a stale pointer.
    Model* model = reinterpret_cast<Model*>(handle);
    return model_alive(model) ? model : nullptr;
}

// Objects of the model's own list (not rows, compounds or the top).
bool is_model_object(const Obj& obj) {
    // The top object is told apart by its address, since it is compared with the model's own top.
    return obj.type != XEQC_OBJ_ATTR_ROW && obj.type != XEQC_OBJ_COMPOUND_ATTR &&
           &obj != obj.model->top.get();
}

std::string last_level(const Obj& obj) {
    // A non-empty text "name" attribute wins. Otherwise the last dotted part of hname is used:
    // "top.net.node1" gives "node1". With no dot, rfind gives npos, npos + 1 is 0, and the whole
    // hname is used.
    if (const Attr* name = obj.find("name"); name && name->kind() == Kind::Text && !name->value.text.empty())
        return name->value.text;
    return obj.hname.substr(obj.hname.rfind('.') + 1);
}
} // namespace

extern "C" {

XeqT_Obj_Handle Xeq_Topo_Top_Get(XeqT_Model_Handle handle) {
    Model* model = live_model(handle);
    return model ? model->top->handle : 0;
}

int Xeq_Obj_Install(XeqT_Obj_Handle handle, XeqT_Obj_Handle parent_handle) {
    Obj* obj = resolve(handle);
    Obj* parent = resolve(parent_handle);
    // Both objects must be live and in one model, the object must be a model object, and the
    // parent must be a subnet.
    if (!obj || !parent || obj == parent || obj->model != parent->model || !is_model_object(*obj) ||
        (parent->type != XEQC_OBJ_SUBNET))
        return 0;
    const std::string level = last_level(*obj);
    // A dot can only come from a "name" attribute. It would add a level to the new hname, so it is
    // refused.
    if (level.find('.') != std::string::npos) return 0;
    const std::string hname = parent->hname + "." + level;
    auto it = obj->model->by_hname.find(hname);
    // The target name is taken already: this succeeds only when the object already has it, and
    // fails for any other object.
    if (it != obj->model->by_hname.end()) return it->second == obj ? 1 : 0;
    obj->model->rename(*obj, hname);
    return 1;
}

int Xeq_Obj_UI_Status_Set(XeqT_Obj_Handle handle, int status) {
    Obj* obj = resolve(handle);
    if (!obj) return 0;
    // Any int is stored as it is given.
    obj->ui_status = status;
    return 1;
}

int Xeq_Obj_UI_Status_Get(XeqT_Obj_Handle handle) {
    Obj* obj = resolve(handle);
    return obj ? obj->ui_status : 0;
}

int Xeq_Obj_Selected_Status_Set(XeqT_Obj_Handle handle, int selected) {
    Obj* obj = resolve(handle);
    // Rows, compound attributes and the top cannot be selected.
    if (!obj || !is_model_object(*obj)) return 0;
    obj->selected = selected != 0;
    return 1;
}

int Xeq_Model_Selected_List_Get(XeqT_Model_Handle handle, XeqT_Obj_List list) {
    Model* model = live_model(handle);
    if (!model || !list) return 0;
    int added = 0;
    for (const auto& obj : model->objects)
        if (obj->selected && Xeq_Obj_List_Insert(list, obj->handle, -1)) ++added;
    return added;
}

int Xeq_Obj_Zoom_To(XeqT_Obj_Handle handle) {
    Obj* obj = resolve(handle);
    if (!obj || !is_model_object(*obj)) return 0;
    // Stores the handle, not the object, so a later deletion leaves only a stale handle.
    // Xeq_Model_Zoom_Target_Get checks for that.
    obj->model->zoom = handle;
    // Every zoom is counted, including a repeated zoom to the same object.
    ++obj->model->zooms;
    return 1;
}

XeqT_Obj_Handle Xeq_Model_Zoom_Target_Get(XeqT_Model_Handle handle) {
    Model* model = live_model(handle);
    // A target that no longer resolves reads as 0.
    return model && resolve(model->zoom) ? model->zoom : 0;
}

int Xeq_Host_Model_Zoom_Count_Get(XeqT_Model_Handle handle) {
    const Model* model = live_model(handle);
    return model ? model->zooms : 0;
}

} // extern "C"

extern "C" {

int Xeq_Host_Obj_Position_Get(XeqT_Obj_Handle handle, int* x, int* y) {
    const Obj* obj = resolve(handle);
    // Objects without a position fail, and neither x nor y is written.
    if (!obj || !obj->position || !x || !y) return 0;
    *x = obj->position->first;
    *y = obj->position->second;
    return 1;
}

XeqT_Obj_Handle Xeq_Host_Link_End_Get(XeqT_Obj_Handle handle, int end) {
    const Obj* link = resolve(handle);
    if (!link || end < 0 || static_cast<size_t>(end) >= link->ends.size()) return 0;
    // An end whose node has gone stale reads as 0.
    return resolve(link->ends[end].node) ? link->ends[end].node : 0;
}

int Xeq_Host_Obj_Selected_Get(XeqT_Obj_Handle handle) {
    const Obj* obj = resolve(handle);
    return obj && obj->selected;
}

} // extern "C"
