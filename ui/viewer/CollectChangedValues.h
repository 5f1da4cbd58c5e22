#pragma once
// What differs between two value lists: the comparison behind every preview refresh. A
// preview is rendered again only when this list is not empty, so it must hold every value
// that can change the engine's result.

#include "foundation/CValueList.h"

// The values of newList that differ from oldList: first, in oldList's order, the first entry
// of newList with each key of oldList whose values or current level differ
// (CValueData::IsEqual); then, in newList's order, the entries whose key oldList does not
// hold (a list that gains a key changes what the engine reads). Keys only oldList holds do
// not count.
CValueList CollectChangedValues(const CValueList& oldList, const CValueList& newList);
