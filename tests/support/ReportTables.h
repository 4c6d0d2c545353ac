#pragma once
// The tables of a written report as text cells, for tests that check a
// report's numbers.
#include <string>
#include <vector>

using TReportTableRow = std::vector<std::string>;

// The cells of every row of the tables in Html, tags stripped and "&nbsp;"
// read as an empty cell; a table's rows follow each other, each table is a
// block of its own.
std::vector<std::vector<TReportTableRow>> ReportTableCells(const std::string& Html);

// The first number in a cell ("1,5" read as 1.5), NaN when it holds none.
double ReportCellNumber(const std::string& Cell);
// The table of Html whose first row's first cell is Title (empty if none).
std::vector<TReportTableRow> ReportTable(const std::string& Html, const std::string& Title);
// The row of Table whose first cell is First (empty if none).
TReportTableRow ReportRow(const std::vector<TReportTableRow>& Table, const std::string& First);

// Wraps the report lines Text as a whole document, writes it to a scratch
// file and checks it with outside tools: parsed strictly by html5lib, every
// row of a table covering as many columns (cells times their spans) as the
// others and, with Tidy, no error from tidy. Failures are the caller's test's.
void CheckReportPage(const std::string& Text, bool Tidy = true);
