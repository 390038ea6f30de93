#pragma once

namespace borvik {

class FeatureRegistry;

// The cash book: the shell's cash destination (the owner's alone), and the
// More page's rows of the bills and the month's cash report.
void registerCash(FeatureRegistry& features);

}  // namespace borvik
