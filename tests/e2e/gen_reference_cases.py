#!/usr/bin/env python3
"""Writes database.cases: conversions of the bundled database checked
against the factors printed in their primary sources.

Reads shared/reference/primary-factors.tsv beside the checkout (or the
path given as the first argument) and the table SOURCED below; writes
database.cases beside this script. Touches nothing else. Re-run it after
changing either table.

An exact factor is compared at 12 significant digits, which is far above
the rounding of any conversion done in double precision yet catches every
wrong definition. A measured or rounded factor is compared at as many
significant digits as its source prints (NIST SP 811 prints seven).
"""

import os
import re
import shlex
import sys
from decimal import Decimal

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_TSV = os.path.join(HERE, "..", "..", "..", "shared", "reference",
                           "primary-factors.tsv")
EXACT_DIGITS = 12

# (from, to, factor, exact, source[, digits]). Exact factors are written out
# in full (or as a fraction "a/b" of two decimals); printed ones as their
# source prints them, so the number of digits given is the number compared.
# A value that CODATA marks "exact" but prints truncated is compared at one
# digit fewer. The optional digits field lowers the count for a value that
# Gorva derives from other rounded constants, to the digits that the
# source's stated uncertainty leaves certain.
SOURCED = [
    # Length: 1959 yard and pound agreement, NIST Handbook 44 App. C
    ("chain", "m", "20.1168", True, "HB44: chain = 66 ft"),
    ("rod", "m", "5.0292", True, "HB44: rod = 16.5 ft"),
    ("yard", "m", "0.9144", True, "24 FR 5348"),
    ("foot", "m", "0.3048", True, "24 FR 5348"),
    ("mil", "mm", "0.0254", True, "HB44: mil = 0.001 in"),
    ("hand", "cm", "10.16", True, "HB44: hand = 4 in"),
    ("surveymile", "m", "6336000/3937", True, "85 FR 62698: 5280 survey ft"),
    ("surveychain", "m", "79200/3937", True, "85 FR 62698: 66 survey ft"),
    ("point", "mm", "0.352777777777777777778", True, "PostScript point 1/72 in"),
    ("printerspoint", "in", "0.013837", True, "HB44: printer's point"),
    ("printerspica", "in", "0.166044", True, "HB44: pica = 12 points"),
    ("texpoint", "in", "100/7227", True, "The TeXbook: 72.27 pt = 1 in"),
    ("angstrom", "nm", "0.1", True, "SP 811 B.8"),
    ("micron", "m", "1e-6", True, "SP 811 B.8"),
    ("lightyear", "m", "9460730472580800", True, "IAU: c x 365.25 d"),
    ("au", "m", "149597870700", True, "IAU 2012 B2"),
    ("lightyear", "au", "63241.08", False, "IAU: c a / au"),
    ("admiraltymile", "m", "1853.184", True, "Admiralty mile 6080 ft"),
    ("solarradius", "km", "695700", True, "IAU 2015 B3 nominal"),
    # Area
    ("acre", "m^2", "4046.8564224", True, "HB44: acre = 43560 ft^2"),
    ("sqmi", "km^2", "2.589988110336", True, "HB44"),
    ("section", "acre", "640", True, "HB44: section = 1 mi^2"),
    ("township", "sqmi", "36", True, "HB44"),
    ("sqft", "m^2", "0.09290304", True, "SP 811 B.8"),
    ("sqin", "cm^2", "6.4516", True, "SP 811 B.8"),
    ("circularmil", "m^2", "5.067075e-10", False, "SP 811 B.8"),
    ("tsubo", "m^2", "400/121", True, "Japanese Measurement Law: (6 shaku)^2"),
    # Volume, US
    ("cup", "mL", "236.5882365", True, "HB44: cup = 8 fl oz"),
    ("gill", "L", "0.11829411825", True, "HB44: gill = 4 fl oz"),
    ("tbsp", "mL", "14.78676478125", True, "HB44: tbsp = 1/2 fl oz"),
    ("fluiddram", "mL", "3.6966911953125", True, "HB44: 1/8 fl oz"),
    ("minim", "mL", "0.0616115199218750", True, "HB44: 1/60 fl dram"),
    ("bushel", "L", "35.23907016688", True, "HB44: 2150.42 in^3"),
    ("drypint", "L", "0.5506104713575", True, "HB44: 1/64 bu"),
    ("hogshead", "L", "238.480942392", True, "HB44: 63 gal"),
    ("cuft", "L", "28.316846592", True, "SP 811 B.8"),
    ("cuin", "mL", "16.387064", True, "SP 811 B.8"),
    ("boardfoot", "m^3", "0.002359737216", True, "HB44: 144 in^3"),
    ("registerton", "m^3", "2.831685", False, "SP 811 B.8"),
    ("liquidbarrel", "L", "119.240471196", True, "HB44: 31.5 gal"),
    ("drybarrel", "m^3", "0.115627123584", True, "HB44: 7056 in^3"),
    ("heapedbushel", "L", "45.027", False, "HB44: 2747.715 in^3"),
    # Volume, imperial: Weights and Measures Act 1985, Schedule 1
    ("ukpint", "L", "0.56826125", True, "WMA 1985: 1/8 gallon"),
    ("ukquart", "L", "1.1365225", True, "WMA 1985"),
    ("ukgill", "L", "0.1420653125", True, "WMA 1985"),
    ("ukfloz", "mL", "28.4130625", True, "WMA 1985: 1/20 pint"),
    ("ukfluiddrachm", "mL", "3.5516328125", True, "WMA 1985"),
    ("ukminim", "mL", "0.0591938802083333333333", True, "WMA 1985"),
    ("ukpeck", "L", "9.09218", True, "WMA 1985: 2 gallons"),
    ("ukbushel", "L", "36.36872", True, "WMA 1985: 8 gallons"),
    ("ukgallon", "usgallon", "1.2009499255", False, "ratio of the two legal gallons"),
    # Mass
    ("ounce", "g", "28.349523125", True, "24 FR 5348: 1/16 lb"),
    ("grain", "mg", "64.79891", True, "24 FR 5348: 1/7000 lb"),
    ("dram", "g", "1.7718451953125", True, "HB44: 1/16 oz"),
    ("stone", "kg", "6.35029318", True, "WMA 1985: 14 lb"),
    ("longhundredweight", "kg", "50.80234544", True, "WMA 1985: 112 lb"),
    ("troyounce", "g", "31.1034768", True, "WMA 1985: 480 grains"),
    ("troypound", "kg", "0.3732417216", True, "HB44: 12 oz t"),
    ("apdram", "g", "3.8879346", True, "HB44: 60 grains"),
    ("apscruple", "g", "1.2959782", True, "HB44: 20 grains"),
    ("carat", "g", "0.2", True, "SP 811 B.8: metric carat"),
    ("tonne", "kg", "1000", True, "SI Brochure Table 8"),
    ("quintal", "kg", "100", True, "SP 811"),
    ("assayton", "g", "29.16667", False, "SP 811 B.8: ton, assay"),
    ("slinch", "kg", "175.126835246476", False, "lbf s^2/in"),
    ("hyl", "kg", "9.80665", True, "kgf s^2/m"),
    ("kan", "kg", "3.75", True, "Japanese Measurement Law"),
    ("catty", "kg", "1.81436948/3", True, "Hong Kong Cap. 68: 1 1/3 lb"),
    ("tola", "g", "11.6638038", True, "Indian Weights Act 1870: 180 grains"),
    # Time
    ("day", "s", "86400", True, "SI Brochure Table 8"),
    ("julianyear", "day", "365.25", True, "IAU"),
    ("gregorianyear", "day", "365.2425", True, "Gregorian calendar"),
    ("leapyear", "s", "31622400", True, "366 d"),
    ("siderealday", "s", "86164.09", False, "SP 811 B.8: day (sidereal) 8.616 409 E+04"),
    ("siderealhour", "s", "3590.170", False, "SP 811 B.8: hour (sidereal) 3.590 170 E+03"),
    ("svedberg", "s", "1e-13", True, "SP 811"),
    # Speed, acceleration, flow, viscosity
    ("knot", "m/s", "1852/3600", True, "SP 811 B.8: 1 nmi/h"),
    ("mph", "m/s", "0.44704", True, "SP 811 B.8"),
    ("mph", "km/hr", "1.609344", True, "SP 811 B.8"),
    ("in/s", "m/s", "0.0254", True, "SP 811 B.8"),
    ("galileo", "m/s^2", "0.01", True, "SP 811 B.8: gal"),
    ("gpm", "L/s", "0.0630901964", True, "231 in^3 per minute"),
    ("cfm", "m^3/s", "4.719474432e-4", True, "SP 811 B.8"),
    ("reyn", "Pa*s", "6894.757", False, "SP 811 B.8: lbf s/in^2"),
    ("rhe", "1/(Pa*s)", "10", True, "SP 811 B.8: rhe = 1/P"),
    ("cP", "Pa*s", "0.001", True, "SP 811 B.8: centipoise (cP)"),
    # Force
    ("poundal", "N", "0.138254954376", True, "SP 811 B.8"),
    ("sthene", "kN", "1", True, "MTS system"),
    ("longtonforce", "N", "9964.01641818352", True, "2240 lbf"),
    ("tonneforce", "N", "9806.65", True, "1000 kgf"),
    ("kilopond", "N", "9.80665", True, "SP 811 B.8"),
    # Pressure
    ("atm", "Pa", "101325", True, "SP 811 B.8"),
    ("technicalatmosphere", "Pa", "98066.5", True, "SP 811 B.8: kgf/cm^2"),
    ("mmHg", "Pa", "133.322387415", True, "SP 811 B.8 footnote 13, conventional"),
    ("inHg", "Pa", "3386.38864034", True, "SP 811 B.8, conventional"),
    ("cmH2O", "Pa", "98.0665", True, "SP 811 B.8, conventional"),
    ("ftH2O", "Pa", "2989.06692", True, "SP 811 B.8, conventional"),
    ("psf", "Pa", "47.88026", False, "SP 811 B.8"),
    ("ksi", "MPa", "6.894757", False, "SP 811 B.8"),
    ("mbar", "Pa", "100", True, "SP 811 B.8"),
    ("barye", "Pa", "0.1", True, "SP 811 B.8: dyn/cm^2"),
    # Energy
    ("erg", "J", "1e-7", True, "SP 811 B.8"),
    ("calorie_th", "J", "4.184", True, "SP 811 footnote 9"),
    ("Calorie", "kJ", "4.184", True, "kilocalorie (thermochemical)"),
    ("btu_th", "J", "1054.350", False, "SP 811 B.8"),
    ("calorie_15C", "J", "4.18580", False, "SP 811 B.8"),
    ("meanbtu", "J", "1055.87", False, "SP 811 B.8"),
    ("therm", "J", "105505585.262", True, "SP 811 B.8: 100 000 Btu_IT"),
    ("quad", "J", "1.05505585262e18", True, "10^15 Btu_IT"),
    ("tonTNT", "J", "4.184e9", True, "SP 811 B.8 footnote 14"),
    ("Wh", "J", "3600", True, "SP 811 B.8"),
    ("hph", "J", "2684519.537696172792", True, "550 ft lbf/s x 1 h"),
    ("literatmosphere", "J", "101.325", True, "1 L x 101 325 Pa"),
    ("toe", "GJ", "41.868", True, "IEA: 10^7 kcal_IT"),
    ("hartree", "J", "4.3597447222060e-18", False, "CODATA 2022"),
    ("hartree", "eV", "27.211386245981", False, "CODATA 2022"),
    ("Ry", "eV", "13.605693122990", False, "CODATA 2022: R_inf h c", 13),
    ("electronmass c^2", "MeV", "0.51099895069", False, "CODATA 2022"),
    # Power
    ("metrichp", "W", "735.49875", True, "SP 811 B.8: 75 kgf m/s"),
    ("waterhp", "W", "746.043", False, "SP 811 B.8"),
    ("ukhp", "W", "745.70", False, "SP 811 B.8"),
    ("refrigerationton", "W", "3516.853", False, "SP 811 B.8: 12 000 Btu_IT/h"),
    ("erg/s", "W", "1e-7", True, "SP 811 B.8"),
    ("kcal/hr", "W", "1.163", True, "SP 811 B.8: 4186.8 J / 3600 s"),
    # Radiation
    ("rad_dose", "Gy", "0.01", True, "SP 811 B.8"),
    ("rutherford", "Bq", "1e6", True, "SP 811"),
    ("curie", "GBq", "37", True, "SP 811 B.8"),
    ("Gy", "J/kg", "1", True, "SI Brochure Table 4"),
    ("mache", "Bq/L", "13.468", True, "Mache unit 3.64 eman, eman 1e-10 Ci/L"),
    # CGS electromagnetic units (NIST SP 811 B.8)
    ("statcoulomb", "C", "3.335641e-10", False, "SP 811 B.8"),
    ("abcoulomb", "C", "10", True, "SP 811 B.8"),
    ("abampere", "A", "10", True, "SP 811 B.8"),
    ("statampere", "A", "3.335641e-10", False, "SP 811 B.8"),
    ("statvolt", "V", "299.7925", False, "SP 811 B.8"),
    ("abvolt", "V", "1e-8", True, "SP 811 B.8"),
    ("abohm", "ohm", "1e-9", True, "SP 811 B.8"),
    ("statohm", "ohm", "8.987552e11", False, "SP 811 B.8"),
    ("abfarad", "F", "1e9", True, "SP 811 B.8"),
    ("statfarad", "F", "1.112650e-12", False, "SP 811 B.8"),
    ("abhenry", "H", "1e-9", True, "SP 811 B.8"),
    ("stathenry", "H", "8.987552e11", False, "SP 811 B.8"),
    ("abmho", "S", "1e9", True, "SP 811 B.8"),
    ("statmho", "S", "1.112650e-12", False, "SP 811 B.8"),
    ("gauss", "T", "1e-4", True, "SP 811 B.8"),
    ("debye", "C*m", "3.335641e-30", False, "SP 811 B.8"),
    ("biot", "A", "10", True, "SP 811 B.8"),
    ("gamma", "nT", "1", True, "SP 811 B.8"),
    # Light
    ("footcandle", "lx", "10.76391", False, "SP 811 B.8"),
    ("phot", "lx", "1e4", True, "SP 811 B.8"),
    ("stilb", "cd/m^2", "1e4", True, "SP 811 B.8"),
    ("footlambert", "cd/m^2", "3.426259", False, "SP 811 B.8"),
    ("lambert", "cd/m^2", "3183.099", False, "SP 811 B.8"),
    # Angles
    ("degree", "rad", "0.0174532925199432957692", True, "pi/180"),
    ("arcsec", "rad", "4.84813681109535993590e-6", True, "pi/648000"),
    ("turn", "deg", "360", True, "ISO 80000-3"),
    ("angularmil", "deg", "0.05625", True, "STANAG 2457: 1/6400 turn"),
    # Information (IEC 80000-13)
    ("byte", "bit", "8", True, "IEC 80000-13"),
    ("KiB", "byte", "1024", True, "IEC 80000-13"),
    ("MiB", "B", "1048576", True, "IEC 80000-13"),
    ("GB", "bit", "8e9", True, "IEC 80000-13"),
    ("Tibit", "bit", "1099511627776", True, "IEC 80000-13"),
    # Constants: the SI defining constants and CODATA 2022
    ("c", "m/s", "299792458", True, "SI defining constant"),
    ("hbar", "J*s", "1.054571817e-34", False, "CODATA 2022 (exact, truncated)"),
    ("gasconstant", "J/(mol*K)", "8.314462618", False, "CODATA 2022 (exact, truncated)"),
    ("stefanboltzmann", "W/(m^2*K^4)", "5.670374419e-8", False, "CODATA 2022 (exact, truncated)"),
    ("fluxquantum", "Wb", "2.067833848e-15", False, "CODATA 2022 (exact, truncated)"),
    ("josephson", "Hz/V", "483597.8484e9", False, "CODATA 2022 (exact, truncated)"),
    ("vonklitzing", "ohm", "25812.80745", False, "CODATA 2022 (exact, truncated)"),
    ("conductancequantum", "S", "7.748091729e-5", False, "CODATA 2022 (exact, truncated)"),
    ("radiationconstant_1", "W*m^2", "3.741771852e-16", False, "CODATA 2022 (exact, truncated)"),
    ("radiationconstant_2", "m*K", "1.438776877e-2", False, "CODATA 2022 (exact, truncated)"),
    ("loschmidt", "1/m^3", "2.686780111e25", False, "CODATA 2022 (exact, truncated)"),
    ("dobson", "1/m^2", "2.686780111e20", False, "WMO: 0.01 mm of ozone at 0 degC, 1 atm; n0 CODATA 2022 (exact, truncated)"),
    ("molarvolume", "m^3/mol", "22.41396954e-3", False, "CODATA 2022 (exact, truncated)"),
    ("eV/k", "K", "11604.51812", False, "CODATA 2022 (exact, truncated)"),
    ("eV/planckconstant", "Hz", "2.417989242e14", False, "CODATA 2022 (exact, truncated)"),
    ("epsilon0", "F/m", "8.8541878188e-12", False, "CODATA 2022"),
    ("Z0", "ohm", "376.730313412", False, "CODATA 2022"),
    ("bohrmagneton", "J/T", "9.2740100657e-24", False, "CODATA 2022"),
    ("nuclearmagneton", "J/T", "5.0507837393e-27", False, "CODATA 2022"),
    ("alpha", "1", "7.2973525643e-3", False, "CODATA 2022"),
    ("1/alpha", "1", "137.035999177", False, "CODATA 2022", 11),
    ("electronmass", "kg", "9.1093837139e-31", False, "CODATA 2022"),
    ("neutronmass", "kg", "1.67492750056e-27", False, "CODATA 2022"),
    ("muonmass", "kg", "1.883531627e-28", False, "CODATA 2022"),
    ("protonmass/electronmass", "1", "1836.152673426", False, "CODATA 2022", 11),
    ("classicalelectronradius", "m", "2.8179403205e-15", False, "CODATA 2022"),
    ("comptonwavelength", "m", "2.42631023538e-12", False, "CODATA 2022"),
    ("thomsoncrosssection", "m^2", "6.6524587051e-29", False, "CODATA 2022"),
    ("atomicunit_time", "s", "2.4188843265864e-17", False, "CODATA 2022", 13),
    ("plancklength", "m", "1.616255e-35", False, "CODATA 2022"),
    ("planckmass", "kg", "2.176434e-8", False, "CODATA 2022"),
    ("plancktime", "s", "5.391247e-44", False, "CODATA 2022", 6),
    ("plancktemperature", "K", "1.416784e32", False, "CODATA 2022"),
    ("wiendisplacement", "m*K", "2.897771955e-3", False, "CODATA 2022 (exact, truncated)"),
    ("faraday", "C", "96485.33212", False, "CODATA 2022 (exact, truncated)"),
    ("inverseconductancequantum", "ohm", "12906.40372", False, "CODATA 2022 (exact, truncated)"),
    ("radiationconstant_1L", "W*m^2/sr", "1.191042972e-16", False, "CODATA 2022 (exact, truncated)"),
    ("boltzmann_Hz", "Hz/K", "2.083661912e10", False, "CODATA 2022 (exact, truncated)"),
    ("boltzmann_invm", "1/(m*K)", "69.50348004", False, "CODATA 2022 (exact, truncated)"),
    ("hbarc", "MeV*fm", "197.3269804", False, "CODATA 2022 (exact, truncated)"),
    ("atomicunit_magneticmoment", "J/T", "1.85480201315e-23", False, "CODATA 2022"),
    ("atomicunit_permittivity", "F/m", "1.11265005620e-10", False, "CODATA 2022"),
    ("atomicunit_quadrupole", "C*m^2", "4.4865515185e-40", False, "CODATA 2022"),
    ("atomicunit_magnetizability", "J/T^2", "7.8910365794e-29", False, "CODATA 2022"),
    ("atomicunit_efieldgradient", "V/m^2", "9.7173624424e21", False, "CODATA 2022"),
    ("solarmass", "kg", "1.98841e30", False, "IAU 2015 B3 GM / CODATA 2022 G"),
    # Water hardness as calcium carbonate, CIAAW 2021 atomic weights
    ("clarkdegree", "mmol/L", "0.14242", False, "Clark degree: 1 grain CaCO3 per imperial gallon"),
]

# Cases that are not factors: nonlinear scales, unit lists, locales, unit
# systems, Unicode symbols, check mode and the start-up counts. Written out
# as they stand, each checked by hand against its source.
ONESHOT = [
    # (args, expected stdout, title)
    ("'tempC(100)' tempF", "\t212\n", "tempC(100) is 212 degF (SI Brochure 2.3.1, SP 811 B.9)"),
    ("'tempF(-40)' tempC", "\t-40\n", "-40 is the same on both scales"),
    ("'tempK(0)' tempC", "\t-273.15\n", "absolute zero in degC"),
    ("'tempRe(80)' tempC", "\t100\n", "80 degrees Reaumur is the steam point"),
    ("-1 'tempR(671.67)' tempF", "\t212\n", "Rankine and Fahrenheit share the degree"),
    ("-1 'dBm(30)' W", "\t* 1\n", "30 dBm is one watt"),
    ("W dBm", "\t30\n", "one watt read back in dBm"),
    ("-1 'dB(20)' 1", "\t* 100\n", "20 dB is a power ratio of 100"),
    ("-1 'pH(7)' mol/L", "\t* 1e-07\n", "neutral water"),
    ("-1 'awg(-3)' in", "\t* 0.46\n", "AWG 4/0 is 0.46 in (ASTM B258)"),
    ("-1 -d 4 'awg(10)' mm", "\t* 2.588\n", "AWG 10 (ASTM B258 table)"),
    ("-1 'swg(10)' in", "\t* 0.128\n", "SWG 10 (Order in Council 1883)"),
    ("-1 'swg(8.5)' in", "\t* 0.152\n", "between two gauges the table interpolates"),
    ("-1 'API(10)' g/cm^3", "\t* 0.999016\n", "10 degrees API is water at 60 degF (API MPMS 11.1)"),
    ("-1 'baumeheavy(0)' g/cm^3", "\t* 0.999016\n", "0 degrees Baume (heavy) is water at 60 degF"),
    ("-1 '2 mol carbon' g", "\t* 24.022\n", "molar mass of carbon, CIAAW 2021"),
    ("'3.5 ft' ftin", "\t3 ft + 6 in\n", "unit list ftin"),
    ("'1.5 day' hms", "\t36 hr\n", "unit list hms"),
    ("'100 lb' stlb", "\t7 stone + 2 lb\n", "unit list stlb"),
    ("'45.5 deg' dms", "\t45 deg + 30 arcmin\n", "unit list dms"),
    ("'20 oz' lboz", "\t1 lb + 4 oz\n", "unit list lboz"),
    ("'400 day' yeardays", "\t1 year + 34.75 day\n", "unit list of (Julian) years and days"),
    # Locales: the bare names take the imperial meaning in British usage
    ("-1 -d 12 -l en_GB gallon L", "\t* 4.54609\n", "en_GB gallon (WMA 1985)"),
    ("-1 -d 12 -l en_GB pint L", "\t* 0.56826125\n", "en_GB pint"),
    ("-1 -d 12 -l en_GB floz mL", "\t* 28.4130625\n", "en_GB fluid ounce"),
    ("-1 -d 12 -l en_GB ton kg", "\t* 1016.0469088\n", "en_GB ton is the long ton"),
    ("-1 -d 12 -l en_GB hundredweight kg", "\t* 50.80234544\n", "en_GB hundredweight"),
    ("-1 -d 12 -l en_AU gallon L", "\t* 4.54609\n", "en_AU reaches the en_GB block through the map"),
    ("-1 -d 12 -l en_US gallon L", "\t* 3.785411784\n", "en_US gallon (HB44)"),
    ("-1 -d 12 -l en_US ton kg", "\t* 907.18474\n", "en_US ton is the short ton"),
    ("-1 -d 12 -l en_GB mpg km/L", "\t* 0.354006189935\n", "en_GB mpg is miles per imperial gallon"),
    ("-1 -d 12 -l en_CA gallon L", "\t* 4.54609\n", "en_CA gallon is imperial"),
    ("-1 -d 12 -l en_CA ton lb", "\t* 2000\n", "en_CA ton is 2000 lb (Weights and Measures Act, Sch. II)"),
    ("-1 -d 12 -l fr_CA hundredweight lb", "\t* 100\n", "fr_CA hundredweight is 100 lb"),
    ("-1 -d 12 -l en_AU cup mL", "\t* 250\n", "en_AU cup is the metric cup"),
    ("-1 -d 12 -l en_AU tablespoon mL", "\t* 20\n", "en_AU tablespoon is 20 mL"),
    ("-1 -d 12 -l en_NZ tablespoon mL", "\t* 15\n", "en_NZ tablespoon is 15 mL"),
    # Unit systems
    ("-1 -d 7 -u gauss 'e^2/bohrradius^2' dyne", "\t* 0.008238724\n",
     "Gaussian Coulomb law gives the atomic unit of force, 8.2387235e-8 N (CODATA 2022)"),
    ("-1 -u emu 'abcoulomb^2/cm' g", "\t* 1\n", "emu: abC^2 = g cm"),
    ("-1 -u hlu epsilon0 1", "\t* 1\n", "Heaviside-Lorentz: epsilon0 is 1"),
    ("-1 -u natural electronmass MeV", "\t* 0.51099895\n", "natural units: a mass is an energy"),
    ("-1 -u natural 'hbar c' 1", "\t* 1\n", "natural units: hbar c = 1"),
    ("-1 -u natural-gauss 'e^2' 1", "\t* 0.0072973526\n", "natural Gaussian units: e^2 = alpha"),
    ("-1 -d 9 -u hartree c 1", "\t* 137.035999\n", "atomic units: c = 1/alpha"),
    ("-1 -u planck gravitationalconstant 1", "\t* 1\n", "Planck units: G = 1"),
    ("-1 -u planck-red '8 pi gravitationalconstant' 1", "\t* 1\n", "reduced Planck units: 8 pi G = 1"),
    ("-1 -d 7 -u si statcoulomb C", "\t* 3.335641e-10\n", "SI: statC is its SI equivalent"),
    # Unicode symbols
    ("-1 'Ω' ohm", "\t* 1\n", "Greek omega"),
    ("-1 '\u2126' ohm", "\t* 1\n", "ohm sign"),
    ("-1 '\u212b' nm", "\t* 0.1\n", "angstrom sign"),
    ("-1 '5 µm' m", "\t* 5e-06\n", "micro sign as prefix"),
    ("-1 '90 °' rad", "\t* 1.5707963\n", "degree sign"),
    ("'℃(100)' tempF", "\t212\n", "degree Celsius sign as a scale"),
    ("-1 '\u339e' m", "\t* 1000\n", "square km symbol"),
]
CHECK_RUNS = ["", "-u si", "-u gauss", "-u gaussian", "-u esu", "-u emu", "-u hlu",
              "-u natural", "-u natural-gauss", "-u hartree", "-u planck", "-u planck-red",
              "-l en_US", "-l en_GB", "-l en_CA", "-l en_AU", "-l en_NZ"]

# Rows of the reference table whose meaning the database gives a name other
# than the row's: the row stays as its source has it, and is checked under
# the name that carries that meaning here.
RENAMED = {
    # the row is NIST SP 811's 365-day year; Gorva's year is the Julian
    # year of the IAU, and the 365-day year is commonyear
    "year": "commonyear",
}


def rowlines(stdout):
    """The expected standard output as a table row's lines."""
    lines = []
    for line in stdout.rstrip("\n").split("\n"):
        text = line[1:] if line.startswith("\t") else "^" + line
        lines.append(text.replace("\\", "\\\\").replace("|", "\\|"))
    return " | ".join(lines)


def manualcases(out):
    out.append("=== scales, lists, locales, systems and symbols")
    out.append("env: VIVIRUVED=$DATA/definitions.gorva")
    out.append("env: GORVALOCALEMAP=$DATA/locale_map.txt")
    out.append("--- table")
    width = max(len(args) for args, _, _ in ONESHOT)
    for args, stdout, title in ONESHOT:
        out.append(f"# {title}")
        out.append(f"{args.ljust(width)} => {rowlines(stdout)}")
    out.append("")
    for lang in ("C.UTF-8", "C"):
        out.append(f"=== check mode finds nothing to report, LANG={lang}")
        out.append("args: -q -c")
        out.append("env: VIVIRUVED=$DATA/definitions.gorva")
        out.append("env: GORVALOCALEMAP=$DATA/locale_map.txt")
        out.append(f"env: LANG={lang}")
        out.append("--- table")
        for run in CHECK_RUNS:
            out.append(f"{run} =>".lstrip())
        out.append("")
    out.append("=== start-up counts: at least 2000 derar")
    out.append("env: VIVIRUVED=$DATA/definitions.gorva")
    out.append("--- stdout regex")
    out.append(r"([2-9]\d{3}|\d{5,}) derar, \d+ prefixes, \d+ nonlinear derar")
    out.append("")
    out.append("You have: ")
    out.append("")
    out.append("=== a unit system announces itself at start-up")
    out.append("args: -u gauss")
    out.append("env: VIVIRUVED=$DATA/definitions.gorva")
    out.append("--- stdout contains")
    out.append("Gaussian CGS derar in force")
    out.append("")
    out.append("=== an unknown unit system is named in the start-up message")
    out.append("env: VIVIRUVED=$DATA/definitions.gorva")
    out.append("env: GORVA_SYSTEM=cgs")
    out.append("--- stdout contains")
    out.append("Unknown derar system in GORVA_SYSTEM; SI derar are in force")
    out.append("")


def sigdigits(text):
    """Significant digits of a decimal numeral such as 9.80950e3."""
    mantissa = re.split("[eE]", text)[0].replace("-", "").replace(".", "")
    return len(mantissa.lstrip("0")) or 1


def value(text):
    if "/" in text:
        top, bottom = text.split("/")
        return Decimal(top) / Decimal(bottom)
    return Decimal(text)


def fmt(number, digits):
    return "%.*g" % (digits, float(number))


def exactdigits(number):
    """EXACT_DIGITS, or fewer when the exact value lies so close to a
    rounding boundary at that precision that double-precision arithmetic
    may fall on either side of it."""
    digits = EXACT_DIGITS
    while digits > 6:
        scaled = abs(number).scaleb(-number.adjusted() + digits - 1)
        if abs(scaled % 1 - Decimal("0.5")) > Decimal("0.001"):
            break
        digits -= 1
    return digits


def case(out, have, want, factor, exact, source, digits=None):
    """One row of a factor table: its source as a comment, then the
    conversion and the factor expected."""
    if digits is None:
        if exact:
            digits = exactdigits(value(factor))
        else:
            digits = sigdigits(factor) - (1 if "truncated" in source else 0)
    out.append(f"# {have} -> {want}: {source}")
    args = "-d %d %s %s" % (digits, shlex.quote(have), shlex.quote(want))
    out.append(f"{args.ljust(44)} => * {fmt(value(factor), digits)}")


def factortable(out, title):
    out.append(f"=== {title}")
    out.append("args: -1")
    out.append("env: VIVIRUVED=$DATA/definitions.gorva")
    out.append("--- table")


def main():
    tsv = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_TSV
    out = ["# Generated by gen_reference_cases.py from the team's primary-factors.tsv",
           "# and the sourced table in the script; do not edit by hand.",
           "# Exact factors are compared at %d significant digits, printed ones at" % EXACT_DIGITS,
           "# the digits their source prints.", ""]
    with open(tsv, encoding="utf-8") as table:
        rows = [line.rstrip("\n").split("\t") for line in table]
    header, rows = rows[0], [r for r in rows[1:] if len(r) >= 4]
    assert header[:4] == ["expression_from", "expression_to", "factor", "exact"], header
    factortable(out, "reference")
    for row in rows:
        note = row[5] if len(row) > 5 and row[5] else row[4].split(";")[0].strip('"')[:60]
        have = RENAMED.get(row[0], row[0])
        if have != row[0]:
            note = f"the row's {row[0]}; {note}"
        case(out, have, row[1], row[2], row[3] == "yes", note)
    out.append("")
    factortable(out, "sourced")
    for row in SOURCED:
        case(out, *row)
    out.append("")
    manualcases(out)
    path = os.path.join(HERE, "database.cases")
    with open(path, "w", encoding="utf-8") as cases:
        cases.write("\n".join(out))
    count = len(rows) + len(SOURCED) + len(ONESHOT) + 2 * len(CHECK_RUNS) + 3
    print(f"wrote {count} cases to {path}")


if __name__ == "__main__":
    main()
