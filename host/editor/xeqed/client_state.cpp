// Client state: handlers registered once per label for the process, one
// kept object per model and label.
#include <string>
#include <vector>

#include "model.hpp"

namespace {
// One entry per distinct label. Its index in the list is the id that registration returns and that
// each model uses as its key in client_states. Any handler may be null.
struct Registration {
    std::string label;
    XeqT_Client_State_Copy_Create_Proc copy_create;
    XeqT_Client_State_Destroy_Proc destroy;
    XeqT_Client_State_Read_Proc read;
    XeqT_Client_State_Write_Proc write;
};

// Registered by plug-in initialisers; lives as long as the process.
std::vector<Registration>& registrations() {
    static std::vector<Registration> list;
    return list;
}

// Runs the label's destroy handler on a non-null state. A null state or a missing handler does
// nothing. The id must index registrations; ids only enter a model's client_states through
// Xeq_Model_Network_State_Set, which range-checks them.
void destroy_state(int id, void* state) {
    if (state && registrations()[id].destroy) registrations()[id].destroy(state);
}
} // namespace

namespace xeq {
void destroy_client_states(Model& model) {
    // Take them out first: a destroy handler may look at the model.
    auto states = std::move(model.client_states);
    // A moved-from map is valid but unspecified, so it is cleared to make sure the model ends up
    // with no states.
    model.client_states.clear();
    for (auto& [id, state] : states) destroy_state(id, state);
}
} // namespace xeq

using namespace xeq;

extern "C" {

// Registering a label that is already known replaces its handlers in place and keeps its id.
// States already kept under that id are later destroyed by the new destroy handler. Example: "a"
// gives 0, "b" gives 1, and "a" again gives 0. A null label gives -1.
int Xeq_Client_State_Handlers_Register(const char* label, XeqT_Client_State_Copy_Create_Proc copy_create,
                                       XeqT_Client_State_Destroy_Proc destroy,
                                       XeqT_Client_State_Read_Proc read, XeqT_Client_State_Write_Proc write) {
    if (!label) return -1;
    Registration reg{label, copy_create, destroy, read, write};
    auto& list = registrations();
    for (size_t id = 0; id < list.size(); ++id)
        if (list[id].label == label) {
            list[id] = reg;
            return static_cast<int>(id);
        }
    list.push_back(reg);
    return static_cast<int>(list.size() - 1);
}

// Linear search over the registrations; -1 for a null or unknown label.
int Xeq_Client_State_By_Name_Get(const char* label) {
    if (!label) return -1;
    const auto& list = registrations();
    for (size_t id = 0; id < list.size(); ++id)
        if (list[id].label == label) return static_cast<int>(id);
    return -1;
}

// Null for a dead model, an id never set, or a state set to null. No range check is needed because
// find simply misses.
void* Xeq_Model_Network_State_Access(XeqT_Model_Handle handle, int id) {
    Model* model = reinterpret_cast<Model*>(handle);
    if (!model_alive(model)) return nullptr;
    auto it = model->client_states.find(id);
    return it == model->client_states.end() ? nullptr : it->second;
}

int Xeq_Model_Network_State_Set(XeqT_Model_Handle handle, int id, void* state) {
    Model* model = reinterpret_cast<Model*>(handle);
    if (!model_alive(model) || id < 0 || static_cast<size_t>(id) >= registrations().size()) return 0;
    // operator[] inserts a null entry the first time an id is set, so a first Set destroys
    // nothing.
    void*& kept = model->client_states[id];
    // Setting the same pointer again keeps it alive. Any other value, null included, first
    // destroys the old state through the label's handler.
    if (kept != state) destroy_state(id, kept);
    kept = state;
    return 1;
}

} // extern "C"
