/*
 * Supplies the language and country name tables behind MLocale::NameListT. Each tag's Names
 * specialisation holds its names as one static array in index order, and the three members of
 * NameListT read only from that array. GetNames hands out the array itself, GetName checks an
 * index against the count, and EnumFromName builds a hashed name table over the same array at its
 * first call and looks text up in it. The member definitions live only here, so the explicit
 * instantiations at the end are what give the header's two list types their code.
 */
#include "core/MLocale.h"

#include "core/MNameHashTable.h"
#include "core/MString.h"

#include <iterator>

namespace MLocale {

namespace {

// Declared but never defined in general: using a tag that has no specialisation below fails to
// compile.
template <class Tag>
struct Names;

template <>
struct Names<LanguageTag> {
    // A name's position is its enumerated value: Default is 0, English 31, German 42 and Nynorsk
    // 141, so inserting or reordering a name shifts every later value. The length must stay 142 to
    // pass the static_assert in GetNames.
    static constexpr const char* kList[] = {
        "Default", "C", "Abkhazian", "Afan", "Afar", "Afrikaans", "Albanian", "Amharic", "Arabic", "Armenian",
        "Assamese", "Aymara", "Azerbaijani", "Bashkir", "Basque", "Bengali", "Bhutani", "Bihari", "Bislama",
        "Breton", "Bulgarian", "Burmese", "Byelorussian", "Cambodian", "Catalan", "Chinese", "Corsican",
        "Croatian", "Czech", "Danish", "Dutch", "English", "Esperanto", "Estonian", "Faroese", "Fiji", "Finnish",
        "French", "Frisian", "Gaelic", "Galician", "Georgian", "German", "Greek", "Greenlandic", "Guarani",
        "Gujarati", "Hausa", "Hebrew", "Hindi", "Hungarian", "Icelandic", "Indonesian", "Interlingua",
        "Interlingue", "Inuktitut", "Inupiak", "Irish", "Italian", "Japanese", "Javanese", "Kannada", "Kashmiri",
        "Kazakh", "Kinyarwanda", "Kirghiz", "Korean", "Kurdish", "Kurundi", "Laothian", "Latin", "Latvian",
        "Lingala", "Lithuanian", "Macedonian", "Malagasy", "Malay", "Malayalam", "Maltese", "Maori", "Marathi",
        "Moldavian", "Mongolian", "Nauru", "Nepali", "Norwegian", "Occitan", "Oriya", "Pashto", "Persian",
        "Polish", "Portuguese", "Punjabi", "Quechua", "RhaetoRomance", "Romanian", "Russian", "Samoan", "Sangho",
        "Sanskrit", "Serbian", "SerboCroatian", "Sesotho", "Setswana", "Shona", "Sindhi", "Singhalese", "Siswati",
        "Slovak", "Slovenian", "Somali", "Spanish", "Sundanese", "Swahili", "Swedish", "Tagalog", "Tajik", "Tamil",
        "Tatar", "Telugu", "Thai", "Tibetan", "Tigrinya", "Tonga", "Tsonga", "Turkish", "Turkmen", "Twi", "Uigur",
        "Ukrainian", "Urdu", "Uzbek", "Vietnamese", "Volapuk", "Welsh", "Wolof", "Xhosa", "Yiddish", "Yoruba",
        "Zhuang", "Zulu", "Nynorsk",
    };
};

template <>
struct Names<CountryTag> {
    // Same rule as the language list: positions are values (Germany 82, UnitedKingdom 224,
    // UnitedStates 225), and the length must stay 241 to match the Country alias.
    static constexpr const char* kList[] = {
        "Default", "Afghanistan", "Albania", "Algeria", "AmericanSamoa", "Andorra", "Angola", "Anguilla",
        "Antarctica", "AntiguaAndBarbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria", "Azerbaijan",
        "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda",
        "Bhutan", "Bolivia", "BosniaAndHerzegowina", "Botswana", "BouvetIsland", "Brazil",
        "BritishIndianOceanTerritory", "BruneiDarussalam", "Bulgaria", "BurkinaFaso", "Burundi", "Cambodia",
        "Cameroon", "Canada", "CapeVerde", "CaymanIslands", "CentralAfricanRepublic", "Chad", "Chile", "China",
        "ChristmasIsland", "CocosIslands", "Colombia", "Comoros", "DemocraticRepublicOfCongo",
        "PeoplesRepublicOfCongo", "CookIslands", "CostaRica", "IvoryCoast", "Croatia", "Cuba", "Cyprus",
        "CzechRepublic", "Denmark", "Djibouti", "Dominica", "DominicanRepublic", "EastTimor", "Ecuador", "Egypt",
        "ElSalvador", "EquatorialGuinea", "Eritrea", "Estonia", "Ethiopia", "FalklandIslands", "FaroeIslands",
        "Fiji", "Finland", "France", "MetropolitanFrance", "FrenchGuiana", "FrenchPolynesia",
        "FrenchSouthernTerritories", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar", "Greece",
        "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala", "Guinea", "GuineaBissau", "Guyana", "Haiti",
        "HeardAndMcDonaldIslands", "Honduras", "HongKong", "Hungary", "Iceland", "India", "Indonesia", "Iran",
        "Iraq", "Ireland", "Israel", "Italy", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Kiribati",
        "DemocraticRepublicOfKorea", "RepublicOfKorea", "Kuwait", "Kyrgyzstan", "Lao", "Latvia", "Lebanon",
        "Lesotho", "Liberia", "LibyanArabJamahiriya", "Liechtenstein", "Lithuania", "Luxembourg", "Macau",
        "Macedonia", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "MarshallIslands",
        "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia", "Moldova", "Monaco",
        "Mongolia", "Montserrat", "Morocco", "Mozambique", "Myanmar", "Namibia", "Nauru", "Nepal", "Netherlands",
        "NetherlandsAntilles", "NewCaledonia", "NewZealand", "Nicaragua", "Niger", "Nigeria", "Niue",
        "NorfolkIsland", "NorthernMarianaIslands", "Norway", "Oman", "Pakistan", "Palau", "PalestinianTerritory",
        "Panama", "PapuaNewGuinea", "Paraguay", "Peru", "Philippines", "Pitcairn", "Poland", "Portugal",
        "PuertoRico", "Qatar", "Reunion", "Romania", "RussianFederation", "Rwanda", "SaintKittsAndNevis",
        "StLucia", "StVincentAndTheGrenadines", "Samoa", "SanMarino", "SaoTomeAndPrincipe", "SaudiArabia",
        "Senegal", "Seychelles", "SierraLeone", "Singapore", "Slovakia", "Slovenia", "SolomonIslands", "Somalia",
        "SouthAfrica", "SouthGeorgiaAndTheSouthSandwichIslands", "Spain", "SriLanka", "StHelena",
        "StPierreAndMiquelon", "Sudan", "Suriname", "SvalbardAndJanMayenIslands", "Swaziland", "Sweden",
        "Switzerland", "SyrianArabRepublic", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo", "Tokelau",
        "Tonga", "TrinidadAndTobago", "Tunisia", "Turkey", "Turkmenistan", "TurksAndCaicosIslands", "Tuvalu",
        "Uganda", "Ukraine", "UnitedArabEmirates", "UnitedKingdom", "UnitedStates",
        "UnitedStatesMinorOutlyingIslands", "Uruguay", "Uzbekistan", "Vanuatu", "VaticanCityState", "Venezuela",
        "VietNam", "BritishVirginIslands", "USVirginIslands", "WallisAndFutunaIslands", "WesternSahara", "Yemen",
        "Yugoslavia", "Zambia", "Zimbabwe",
    };
};

}  // namespace

template <class Tag, int32_t Count>
const char* const* NameListT<Tag, Count>::GetNames() noexcept
{
    // Ties the array length to the Count of the instantiation. Adding a name without raising the
    // count in the header alias and the instantiation below stops the build, rather than letting
    // GetName or the lookup table miss the new entry.
    static_assert(std::size(Names<Tag>::kList) == Count);
    // The static array itself, not a copy; callers read it and never free it.
    return Names<Tag>::kList;
}

template <class Tag, int32_t Count>
const char* NameListT<Tag, Count>::GetName(int32_t index) noexcept
{
    // An index outside 0 to Count - 1 answers the empty text instead of reading past the array.
    // For example, Language::GetName(142) and GetName(-1) both return "".
    return index >= 0 && index < Count ? Names<Tag>::kList[index] : "";
}

template <class Tag, int32_t Count>
int32_t NameListT<Tag, Count>::EnumFromName(const MString& name) noexcept
{
    // A function-local static: the language guarantees its construction runs once even when
    // threads race on the first call, and every later call reuses the table. It is built from the
    // same kList, so the indices it answers are the list positions.
    static MNameHashTableT<Count> table(Names<Tag>::kList);
    // The leading :: reaches the free EnumFromName, not this member. kDefault is handed over as
    // the answer for an empty or unknown name, so an unrecognised country text comes back as 0,
    // "Default".
    return ::EnumFromName(table, name, kDefault);
}

// The only instantiations: other code sees just the declarations, so these two lines emit the
// members. Their counts must equal those in the Language and Country aliases, or the aliases name
// members that never get defined.
template struct NameListT<LanguageTag, 142>;
template struct NameListT<CountryTag, 241>;

}  // namespace MLocale
