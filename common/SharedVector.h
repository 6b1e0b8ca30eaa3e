#pragma once

// A vector that several owners read and nobody writes: the analysis's signal
// and coefficients, shared with the chart lines that show them, so a line
// costs no second copy. Assignment shares the storage.

#include <memory>

#include "common/HugePages.h"
#include "common/TVector.h"

using TSharedVector = std::shared_ptr<const TVector>;

// A shared copy of `values`. Fresh memory is what a copy costs here (a new
// 4 KiB page costs microseconds to map, far more than copying it), so the
// copy's storage asks the kernel for 2 MiB pages where it can.
inline TSharedVector SharedCopy(const TVector& values)
{
    // Reserved first, so the advice comes before the first write to the pages.
    auto copy = std::make_shared<TVector>();
    copy->reserve(values.size());
    AdviseHugePages(copy->data(), values.size() * sizeof(double));
    copy->assign(values.begin(), values.end());
    return copy;
}
