#pragma once

#include "cli/CliRun.h"

// Draws `plot` with the window's charts (WriteAnalysisPicture). Qt is
// started here, for this command only, on the offscreen platform whatever
// the environment says, so that it needs no display; it is shut down again
// before returning. Throws Failure as WriteAnalysisPicture does.
void DrawPlotPicture(const TPlotContent& plot);
