#pragma once
#include <string>
#include <vector>

// Times starts of the program up to its first painted window against starts of a bare Qt
// window of the same size with the same list lines, alternately, and prints both
// medians and their ratio; the same for the programs of otherBuilds (folders that hold a
// zi-virizadered of another version) in the same run, to compare versions. Needs a
// display: without DISPLAY it starts Xvfb when it is installed, else it says why it
// measured nothing.
void StartupRatio(const std::string& buildDir, int runs,
                  const std::vector<std::string>& otherBuilds = {});
