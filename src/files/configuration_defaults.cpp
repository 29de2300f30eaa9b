/*
 * Holds the configuration record in memory and the small functions that change it: the defaults,
 * single settings, and the colour scheme picked by mode number.
 */
#include "files/configuration.h"
#include "files/model_info.h"
#include "screen/color_scheme.h"
#include "screen/text_screen.h"

ConfigRecord gConfig;

void SetConfigurationDefaults() {
  // Blanks filling the whole path stand for "not set": ArchiveDirectory trims them to nothing, and
  // archives then go to the current directory.
  const PathText blanks(std::string(64, ' '));
  gConfig.RadioPort = 1;
  gConfig.AuxiliarySetting = 2;
  gConfig.PathName1 = blanks;
  gConfig.PathName2 = blanks;
  gConfig.PathName3 = blanks;
}

void SetRadioPort(uint16_t port) { gConfig.RadioPort = port; }

void SetLanguage(uint16_t language) { gConfig.Language = language; }

void SetArchiveFolder(const PathText& folder) { gConfig.PathName1 = folder; }

void ChooseColorScheme(int mode) {
  switch (mode) {
    case 0:
      UseColorScheme(IsMonochrome() ? kMonochromeScheme : kColourScheme);
      SetConfigurationDefaults();
      break;
    case 1:
      UseColorScheme(IsMonochrome() ? kMonochromeScheme : kColourScheme);
      break;
    case 2:
      SetConfigurationDefaults();
      break;
    case 3:
      UseColorScheme(kMonochromeScheme);
      break;
    case 4:
      UseColorScheme(kColourScheme);
      break;
    default:
      break;
  }
}

std::string ConfigurationFileName() { return gModel.ModelInfo.Name.str() + ".CFG"; }
