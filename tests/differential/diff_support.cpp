// Field names of the compared records, in record order.
#include "diff_support.h"

namespace diff {

// Gives each int32 word of a result record its name, so that Checker::Records can say which field
// differs first. Entry k names word k: a difference in word 13 of a face result is reported as
// "age". The static_assert in Records ties the length of a table to the record size, but nothing
// checks the order, so a swapped pair would compile and mislabel differences. The array sizes are
// fixed, so a dropped name also compiles and leaves a null pointer at the end.
const char* const kFaceResultNames[30] = {"detectIndex",
                                          "trackingId",
                                          "x",
                                          "y",
                                          "size",
                                          "confidence",
                                          "dirStatus",
                                          "dirConfidence",
                                          "dirLR",
                                          "dirUD",
                                          "dirRoll",
                                          "ageStatus",
                                          "ageConfidence",
                                          "age",
                                          "genderStatus",
                                          "genderConfidence",
                                          "gender",
                                          "gazeStatus",
                                          "gazeConfidence",
                                          "gazeUD",
                                          "gazeLR",
                                          "blinkStatus",
                                          "blinkLeft",
                                          "blinkRight",
                                          "expressionStatus",
                                          "expressionConfidence",
                                          "expression",
                                          "recognitionStatus",
                                          "recognitionScore",
                                          "userId"};

// The same six names, in the same order, open kFaceResultNames; a change to one table usually
// concerns the other.
const char* const kObjectNames[6] = {"detectIndex", "trackingId", "x", "y", "size", "confidence"};

// Not a slice of kFaceResultNames: gender comes before age here and the direction words come near
// the end, so "age" is entry 6 instead of 13. In both tables gaze lists UD before LR, while
// direction lists LR before UD.
const char* const kPeResultNames[22] = {"trackingId",
                                        "genderStatus",
                                        "genderConfidence",
                                        "gender",
                                        "ageStatus",
                                        "ageConfidence",
                                        "age",
                                        "expressionStatus",
                                        "expressionConfidence",
                                        "expression",
                                        "gazeStatus",
                                        "gazeConfidence",
                                        "gazeUD",
                                        "gazeLR",
                                        "dirStatus",
                                        "dirConfidence",
                                        "dirLR",
                                        "dirUD",
                                        "dirRoll",
                                        "blinkStatus",
                                        "blinkLeft",
                                        "blinkRight"};

// Apart from trackingId, these are the last three names of kFaceResultNames in the same order.
const char* const kFrResultNames[4] = {"trackingId", "recognitionStatus", "recognitionScore",
                                       "userId"};

}  // namespace diff
