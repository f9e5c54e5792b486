#pragma once

#include "app/report/reportrows.h"

class Db;

// The products with a stock balance whose family lies in [famFrom, famTo], by product code: codigo,
// descricao, existencia, familia, descfamilia. Products whose family has no row are left out.
ReportRows inventorySheet(const Db& db, int famFrom, int famTo);
