#pragma once

#include <QString>

class QIODevice;

// Reads back a file that a writer reporting no failure of its own wrote (a spreadsheet library writing its parts
// through files of its own, a printer writing a PDF): each answers what is wrong with it, in Portuguese, or nothing
// when it is whole. The file is read a piece at a time, from a device open for reading that can seek.

// A zip whose every entry inflates to its size and CRC, each XML part's elements closed, in order, to its end (a part
// the library could not finish is zipped as far as it got, under a CRC of its own).
QString zipFault(QIODevice& file);
// A PDF that ends with its index, where the index is, and finds every object where it says.
QString pdfFault(QIODevice& file);
