#pragma once
// The reference data of a generated database: European countries with their
// neighbours, real cities with postal codes, truck types, customs offices,
// expense types, activity types and document clauses.

#include <vector>

namespace gen {

struct CountryRow {
    const char *code;
    const char *name;     // Bulgarian
    const char *nameEng;
    const char *neighbours;  // codes separated by blanks
};

struct CityRow {
    const char *country;  // code
    const char *name;     // Bulgarian
    const char *nameEng;
    const char *postCode;
};

struct TruckTypeRow {
    const char *name;
    const char *nameEng;
    double l, w, h;
};

const std::vector<CountryRow> &Countries();
const std::vector<CityRow> &Cities();
const std::vector<TruckTypeRow> &TruckTypes();
const std::vector<const char *> &ChargeTypes();
const std::vector<const char *> &ActivityTypes();

}  // namespace gen
