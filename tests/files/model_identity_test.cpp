/*
 * Checks how a raw version string gets its points and which title, database file and short name a
 * variant number selects.
 */
#include <gtest/gtest.h>

#include "files/model_identity.h"

TEST(ModelIdentity, VersionTextPutsPointsAfterTheThirdAndFifthCharacters) {
  EXPECT_EQ(FormatVersionText("R020000"), std::string_view("R02.00.00"));
  EXPECT_EQ(FormatVersionText("R030000"), std::string_view("R03.00.00"));
  // Missing characters come out as spaces, so even a short input gives the full nine characters.
  EXPECT_EQ(FormatVersionText("R03"), std::string_view("R03.  .  "));
}

TEST(ModelIdentity, VariantSelectsTheModel) {
  struct Case { uint8_t variant; const char* title; const char* database; const char* name; };
  // Variant 2 has no model and gives empty texts.
  const Case cases[] = {{1, "Field Radio Division East VX27", "VX27.DBF", "VX27"},
                        {0, "Field Radio Division East VX29", "VX29.DBF", "VX29"},
                        {2, "", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    const ModelIdentityRecord m = ModelIdentityFor(c.variant);
    EXPECT_EQ(m.Title, std::string_view(c.title));
    EXPECT_EQ(m.DatabaseFileName, std::string_view(c.database));
    EXPECT_EQ(m.ModelShortName, std::string_view(c.name));
  }
}
