#include "files/model_info.h"

ModelState gModel;

void ResetModelState() {
  const Text<8> name = gModel.ModelInfo.Name;
  gModel = ModelState{};
  gModel.ModelInfo.Name = name;
}
