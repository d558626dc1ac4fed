/*
 * Fills the state's taxpayer registry with a fixed list of people and businesses, keyed by NIT
 * text, in one assignment that reads nothing else from the state.
 */
#include "sim/seed_fel.h"

namespace tdx::sim {

// Assigns the whole list instead of appending, so calling it again leaves the same seven entries,
// and any taxpayer added before the call is lost.
void seedTaxpayers(State &s)
{
    // Designated initializers must follow the member order of SimTaxpayer. Members left out stay
    // empty strings, as the email of 7845126K does. The businesses repeat their tax name as
    // businessName and have no personal names.
    s.taxpayers = {
        // Demo customers: María José's code 1234567 begins the distributor's 12345678, and
        // Carlos's NIT carries the check letter K.
        {.nit = "1234567", .taxName = "GARCÍA LÓPEZ, MARÍA JOSÉ", .firstName = "MARÍA JOSÉ", .middleName = "GARCÍA",
         .lastName = "LÓPEZ", .email = "mariajose.garcia@correo.gt", .address = "5A. AVENIDA 10-21, ZONA 1, GUATEMALA",
         .type = "individual"},
        {.nit = "7845126K", .taxName = "RAMÍREZ, CARLOS", .firstName = "CARLOS", .lastName = "RAMÍREZ",
         .address = "CIUDAD", .type = "individual"},
        {.nit = "12345678", .taxName = "DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANÓNIMA",
         .businessName = "DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANÓNIMA", .address = "CALZADA AGUILAR BATRES 35-10, ZONA 12",
         .type = "business"},
        {.nit = "34567890", .taxName = "PÉREZ, ANA LUCÍA", .firstName = "ANA LUCÍA", .lastName = "PÉREZ",
         .type = "individual"},
        // Taxpayers who are not customers yet.
        {.nit = "9876543", .taxName = "HERNÁNDEZ PÉREZ, JUAN CARLOS", .firstName = "JUAN CARLOS",
         .middleName = "HERNÁNDEZ", .lastName = "PÉREZ", .email = "jc.hernandez@correo.gt",
         .address = "6A. AVENIDA 12-34, ZONA 1, GUATEMALA", .type = "individual"},
        {.nit = "45678912", .taxName = "MÉNDEZ RUIZ, SOFÍA", .firstName = "SOFÍA", .middleName = "MÉNDEZ",
         .lastName = "RUIZ", .address = "CALZADA ROOSEVELT 22-43, ZONA 11, MIXCO", .type = "individual"},
        {.nit = "2719384K", .taxName = "TIENDA LA BENDICIÓN, SOCIEDAD ANÓNIMA",
         .businessName = "TIENDA LA BENDICIÓN, SOCIEDAD ANÓNIMA", .email = "ventas@labendicion.gt",
         .type = "business"},
    };
}

}  // namespace tdx::sim
