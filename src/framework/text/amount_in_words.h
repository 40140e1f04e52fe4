#pragma once

// Amounts in words, in Bulgarian and English, as printed under "Словом".
//
// Gender of the units group: 0 neuter, 1 masculine, 2 feminine (it chooses
// едно/един/една and две/два/две; English ignores it). The words carry no sign:
// a negative number is read by its absolute value. A whole part of zero reads
// "нула" / "zero". Whole parts from 10^12 up, infinities and NaN are out of
// range and throw std::out_of_range.
//
// Bulgarian joins the groups with one "и", placed before the lowest non-zero
// group when a higher group precedes it and its own words hold no "и"
// (1 002 000 "един милион и две хиляди", 1 002 120 "един милион две хиляди
// сто и двадесет"). English reads as British documents write: "forty",
// "twenty-one", "one hundred and five", "one thousand and five".

#include <QString>

enum WordsGender { kWordsNeuter = 0, kWordsMasculine = 1, kWordsFeminine = 2 };

QString NumberInWordsBG(int gender, double x);
QString NumberInWordsEN(int gender, double x);

// The words of a currency, by its code ("BGN", "EUR", ...), from the program's
// own table; nullptr for a code the table lacks.
struct CurrencyWords
{
    const char *code;
    int gender; // WordsGender
    const char *singularBG;
    const char *pluralBG;
    const char *singularEN;
    const char *pluralEN;
};
const CurrencyWords *FindCurrencyWords(const QString &code);

// The whole part in words, then the currency's word, then, when the two-digit
// fraction is above zero, the conjunction, the fraction as two digits and the
// fraction word; one blank between words, whatever blanks the arguments carry:
//   AmountInWordsBG("BGN", "лева", "ст.", "и", 1520.05)
//     = "хиляда петстотин и двадесет лева и 05 ст."
//   AmountInWordsBG("EUR", "евро", "", "и", 21) = "двадесет и едно евро"
//   AmountInWordsEN("BGN", "leva", "stotinki", " and ", 1)  = "one lev"
// A currency of the table gives its gender and its words (the singular for a
// whole part of exactly one); any other code reads masculine with the name the
// caller passes for every count (pass no code to print a name as it is, such
// as "лв"). A fraction of .995 and more carries to the whole part and shows no
// fraction; a negative amount shows no fraction.
QString AmountInWordsBG(const QString &currencyCode, const QString &currency,
                        const QString &fractionWord, const QString &conjunction, double x);
QString AmountInWordsEN(const QString &currencyCode, const QString &currency,
                        const QString &fractionWord, const QString &conjunction, double x);
