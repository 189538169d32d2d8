#include "Analyze.h"
void analyze(const AnalyzeOptions&) {}
