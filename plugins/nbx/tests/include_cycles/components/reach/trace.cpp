#include "reach/answer.hpp"
#include "reach/trace.hpp"
