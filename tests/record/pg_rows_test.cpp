// What a server sends is read without trusting it: a field that is not the
// number asked for, or a field the answer does not have, reads as 0 or empty
// and marks the rows malformed, so that the reader can refuse them whole
// instead of ending on an exception.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

#include "record/pg_session.h"

namespace {

// One row of one text column holding value.
PgRows OneField(const std::string& value) {
  PGresult* r = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
  PGresAttDesc column{};
  column.name = const_cast<char*>("v");
  column.typid = 25;  // text
  column.typlen = -1;
  column.atttypmod = -1;
  PQsetResultAttrs(r, 1, &column);
  PQsetvalue(r, 0, 0, const_cast<char*>(value.data()), static_cast<int>(value.size()));
  return PgRows(r);
}

struct FieldCase {
  const char* value;
  bool asInteger;  // read by Int, else by Real
  bool malformed;
  double read;
};

class PgRowsField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PgRowsField, IsReadOrMarkedWithoutThrowing) {
  const FieldCase& c = GetParam();
  const PgRows rows = OneField(c.value);
  double read = 0;
  ASSERT_NO_THROW(read = c.asInteger ? static_cast<double>(rows.Int(0, 0)) : rows.Real(0, 0));
  EXPECT_EQ(rows.Malformed(), c.malformed) << c.value;
  EXPECT_EQ(read, c.read) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PgRowsField,
    ::testing::Values(FieldCase{"42", true, false, 42}, FieldCase{"-7", true, false, -7},
                      FieldCase{"", true, false, 0}, FieldCase{"abc", true, true, 0},
                      FieldCase{"12x", true, true, 0}, FieldCase{"1.5", true, true, 0},
                      FieldCase{"99999999999999999999", true, true, 0}, FieldCase{"2.5", false, false, 2.5},
                      FieldCase{"-0.25", false, false, -0.25}, FieldCase{"abc", false, true, 0},
                      FieldCase{"1e999", false, true, 0}, FieldCase{"nan", false, true, 0},
                      FieldCase{"inf", false, true, 0}, FieldCase{"3 dB", false, true, 0}));

TEST(PgRows, AFieldTheAnswerDoesNotHaveIsEmptyAndMalformed) {
  const PgRows rows = OneField("x");
  EXPECT_EQ(rows.Text(0, 0), "x");
  EXPECT_FALSE(rows.Malformed());
  EXPECT_EQ(rows.Text(0, 5), "");
  EXPECT_TRUE(rows.Malformed());
  const PgRows again = OneField("x");
  EXPECT_EQ(again.Text(3, 0), "");
  EXPECT_TRUE(again.Bytes(0, 1).empty());
  EXPECT_FALSE(again.IsNull(0, 2));
  EXPECT_TRUE(again.Malformed());
}

}  // namespace
