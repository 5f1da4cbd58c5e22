#pragma once
// The arithmetic of the parameter stage. All reads of the run's values go through
// RunValues.h, so absent keys read as their declared defaults.

#include "engines/detection/FaceRecord.h"

class CValueList;
struct FaceParamTable;

// Fills an empty table from the run's values and the faces (null counts as a map without
// entries): the scalar settings, the table's own copy of the values (completed with the
// declared definitions of keys the run lacks), the portrait size, 'vlPs' = 2, the level
// weights, both tables and the face-area setting. False when the weights or the tables
// cannot be built.
bool BuildFaceParamTable(FaceParamTable& table, const CValueList& values, const FaceMap* faces);

// Sets 'stnP' in values: kept when it is not 0 (at its current level); otherwise 100 for a
// missing or empty face map, else the size factor (limited to 10..100) of the mean width
// and height of the faces (the whole-image entry does not count; with only that entry the
// means are 0, giving 10).
void EstimatePortraitSize(CValueList& values, const FaceMap* faces);

// The threshold and strength tables, the reach per level and the portrait-size fields,
// from the table's values and weights. False, changing nothing, without weights.
bool BuildParamTables(FaceParamTable& table);
