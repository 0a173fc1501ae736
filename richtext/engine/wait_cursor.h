#pragma once
// The wait cursor lives with the store's utilities, which the store's own long operations use.
#include "richtext/store/utilities.h"
