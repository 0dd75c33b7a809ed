#pragma once

#include "core/MEvent.h"

// Events whose handlers receive one item (an index, a program number); the
// record is MOnItemParams of the event library.
template <class T>
using MOnItemEvent = MEvent<MOnItemParams<T>, MHandlerNoAdditionals>;
