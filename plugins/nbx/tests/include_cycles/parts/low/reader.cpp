#include "high/tree.hpp"
