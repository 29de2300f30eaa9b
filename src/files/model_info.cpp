/*
 * Holds the one global model state; a reset clears the radio's data and keeps the build's name.
 */
#include "files/model_info.h"

ModelState gModel;

void SetModelName(std::string_view name) { gModel.ModelInfo.Name = Text<8>(name); }

void SetModelNumberText(const Text<17>& text) { gModel.ModelNumberText = text; }

void ResetModelState() {
  // Copied out first, as the assignment below blanks the name too.
  const Text<8> name = gModel.ModelInfo.Name;
  gModel = ModelState{};
  gModel.ModelInfo.Name = name;
}
