#include "files/configuration.h"
#include "files/model_info.h"

ConfigRecord gConfig;

void SetConfigurationDefaults() {
  const PathText blanks(std::string(64, ' '));
  gConfig.RadioPort = 1;
  gConfig.AuxiliarySetting = 2;
  gConfig.PathName1 = blanks;
  gConfig.PathName2 = blanks;
  gConfig.PathName3 = blanks;
}

std::string ConfigurationFileName() { return gModel.ModelInfo.Name.str() + ".CFG"; }
