#pragma once
// Label pairs of a survey series and their interval means. The series'
// label list is sorted by position first (the sorted order stays); pair k
// is made of labels 2k - 1 and 2k, a last label without a partner is left
// out. The mean of a pair is the single-precision sum of the values from
// the element at the first label's start to the element at the second
// label's end, in element order, over their count.

#include <optional>
#include <string>
#include <vector>

class DATAFLOAT;

// Labels of the series (its label list sorted).
size_t SeriesLabelCount(DATAFLOAT& series);
// The mean of every pair; nothing for a pair with a label outside the
// series' index range (it would take the null element into the sum).
std::vector<std::optional<float>> LabelPairMeans(DATAFLOAT& series);

// The float series of the plan (class "DATAFLOAT", names holding the plan
// name), in the order the library's search gives them.
std::vector<DATAFLOAT*> PlanSeries(const std::string& plan);
