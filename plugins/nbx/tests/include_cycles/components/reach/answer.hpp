#pragma once
#include "reach/trace.hpp"
