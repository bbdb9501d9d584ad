#include "high/tree.hpp"
#include "low/model.hpp"
