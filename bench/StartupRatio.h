#pragma once
#include <string>
#include <vector>

// Times starts of the program up to its first painted window against starts of its design
// twin (a bare Qt window of the same size with the same list lines that draws the two
// designed faces), alternately, and prints both medians, their ratio and the resident
// memory of both idle windows, and the bare window's beside them; the same for the
// programs of otherBuilds (folders that hold a zi-virizadered of another version) in the
// same run, to compare versions. Needs a display: without DISPLAY it starts Xvfb on a
// free display from :90 on and ends it when done, else it says why it measured nothing.
void StartupRatio(const std::string& buildDir, int runs,
                  const std::vector<std::string>& otherBuilds = {});
