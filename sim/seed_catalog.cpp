/*
 * Fills a State with units, taxes, price groups, payment settings, categories, brands, and then
 * products with their prices and stock. The constant tables name categories and brands by text;
 * seedCatalog first gives those names ids, resolves each item against them, and then multiplies
 * items by size and brand into products. Services follow, and further rounds of the same goods are
 * added if a larger count was asked for. A running product number drives the hash behind wholesale
 * prices and stock as well as the SKUs, so the order of the tables decides what each product looks
 * like.
 */
#include "sim/seed_catalog.h"

#include "sim/seed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tdx::sim {
namespace {

// Units, by id.
enum UnitId { Unidad = 1, Libra, Kilogramo, Litro, Paquete, Caja, Fardo, Galon, Servicio };

// One way an item is sold. The label must not be null, since productName reads its first
// character; the price is the starting point before the brand and round adjustments.
struct Size {
    const char *label;  // "" when the product is sold without one
    double price;       // tax included
};

// A template, not a product: one entry yields a product for each pairing of size and brand. The
// category and brand texts must match kCategories and kBrands letter for letter, accents included,
// because they are looked up with at(), which throws on an unknown key.
struct Item {
    const char *category;  // sub-category, or a root without sub-categories
    const char *name;
    int unit;
    // Needs at least one entry. The first pass would make nothing from an empty list, and the
    // later rounds take a remainder by its size.
    std::vector<Size> sizes;
    std::vector<const char *> brands;  // empty: sold without brand
};

// A top-level category with its children. Where subs is empty, items name the root itself and end
// up with sub-category 0.
struct CategorySeed {
    const char *name;
    // Also the prefix of the children's codes: the third child of "ABR" becomes "ABR-3".
    const char *shortCode;
    std::vector<const char *> subs;
};

// Names must be unique across roots and children alike, since both go into a single lookup map and
// a repeat would replace the earlier entry. Ids are handed out in this order, each root just
// before its children.
const std::vector<CategorySeed> kCategories = {
    {"Abarrotes", "ABR",
     {"Granos básicos", "Aceites y grasas", "Enlatados", "Pastas y sopas", "Azúcar y endulzantes",
      "Café y chocolate", "Condimentos y salsas"}},
    {"Bebidas", "BEB", {"Gaseosas", "Jugos y néctares", "Agua pura", "Bebidas hidratantes", "Cervezas"}},
    {"Lácteos y huevos", "LAC", {"Leche y yogur", "Quesos y cremas", "Huevos"}},
    {"Panadería y tortillería", "PAN", {}},
    {"Snacks y golosinas", "SNK", {"Boquitas", "Galletas", "Dulces y chocolates"}},
    {"Limpieza", "LIM", {"Detergentes y jabones", "Desinfectantes y cloro", "Papel y desechables"}},
    {"Cuidado personal", "CPE", {}},
    {"Embutidos y carnes", "EMB", {}},
    {"Frutas y verduras", "FYV", {}},
    {"Mascotas", "MAS", {}},
    {"Servicios", "SER", {}},
};

// Invented brands: a demo must not look like it endorses real ones.
const std::vector<const char *> kBrands = {
    "Don Chepe",  "Campo Verde", "Maya Dorada",   "Doña Tina",      "Sol de Antigua", "Frescura",
    "Sabor Chapín", "Brisa",     "Atitlán",       "Volcán",         "El Quetzal",     "Tikal",
    "San Cristóbal", "Montaña Azul", "Rancho Viejo", "Delicias Xela", "Pan de la Abuela", "Limpiamax",
    "Mascotín",
};

// Built on the first call and returned by reference from then on, so the entries stay valid for
// the life of the program. Inserting an entry in the middle shifts the running number of
// everything after it, and with it SKUs, wholesale prices and stock.
const std::vector<Item> &items()
{
    static const std::vector<Item> list = {
        // Abarrotes
        {"Granos básicos", "Frijol negro", Libra, {{"1 lb", 8.50}, {"5 lb", 40.00}}, {"Don Chepe", "Campo Verde"}},
        {"Granos básicos", "Frijol rojo", Libra, {{"1 lb", 9.00}, {"5 lb", 42.00}}, {"Don Chepe", "Campo Verde"}},
        {"Granos básicos", "Arroz blanco", Libra, {{"1 lb", 6.00}, {"5 lb", 28.50}, {"25 lb", 135.00}}, {"Maya Dorada", "Campo Verde"}},
        {"Granos básicos", "Arroz integral", Libra, {{"1 lb", 9.50}}, {"Maya Dorada"}},
        {"Granos básicos", "Maíz blanco", Libra, {{"1 lb", 3.50}}, {"Campo Verde"}},
        {"Granos básicos", "Harina de maíz", Libra, {{"1 lb", 6.75}, {"4 lb", 25.00}}, {"Maya Dorada", "Doña Tina"}},
        {"Granos básicos", "Harina de trigo", Libra, {{"1 lb", 5.50}, {"5 lb", 26.00}}, {"Doña Tina"}},
        {"Granos básicos", "Avena en hojuelas", Paquete, {{"400 g", 12.00}, {"800 g", 22.50}}, {"Montaña Azul", "Maya Dorada"}},
        {"Granos básicos", "Lentejas", Libra, {{"1 lb", 10.50}}, {"Campo Verde"}},
        {"Granos básicos", "Garbanzo", Libra, {{"1 lb", 12.00}}, {"Campo Verde"}},
        {"Aceites y grasas", "Aceite vegetal", Unidad, {{"750 ml", 18.50}, {"1.5 L", 34.00}, {"3 L", 65.00}}, {"Sol de Antigua", "Frescura"}},
        {"Aceites y grasas", "Manteca vegetal", Unidad, {{"1 lb", 11.00}, {"3 lb", 31.00}}, {"Doña Tina"}},
        {"Aceites y grasas", "Margarina", Unidad, {{"250 g", 7.50}}, {"Doña Tina", "Frescura"}},
        {"Enlatados", "Frijoles volteados", Unidad, {{"400 g", 9.75}}, {"Don Chepe", "Sabor Chapín"}},
        {"Enlatados", "Atún en agua", Unidad, {{"140 g", 12.50}}, {"Brisa", "Atitlán"}},
        {"Enlatados", "Atún en aceite", Unidad, {{"140 g", 12.00}}, {"Brisa", "Atitlán"}},
        {"Enlatados", "Sardinas en salsa de tomate", Unidad, {{"425 g", 14.50}}, {"Atitlán"}},
        {"Enlatados", "Maíz dulce", Unidad, {{"425 g", 11.00}}, {"Campo Verde"}},
        {"Enlatados", "Chiles jalapeños", Unidad, {{"200 g", 9.00}}, {"Sabor Chapín", "Volcán"}},
        {"Enlatados", "Pasta de tomate", Unidad, {{"400 g", 8.50}}, {"Sabor Chapín"}},
        {"Pastas y sopas", "Espagueti", Paquete, {{"200 g", 4.50}, {"400 g", 8.25}}, {"Doña Tina", "Maya Dorada"}},
        {"Pastas y sopas", "Coditos", Paquete, {{"200 g", 4.50}}, {"Doña Tina", "Maya Dorada"}},
        {"Pastas y sopas", "Sopa instantánea de pollo", Unidad, {{"85 g", 3.50}}, {"Sabor Chapín", "Volcán"}},
        {"Pastas y sopas", "Sopa instantánea de camarón", Unidad, {{"85 g", 3.75}}, {"Sabor Chapín", "Volcán"}},
        {"Pastas y sopas", "Consomé de pollo", Caja, {{"12 cubos", 8.00}}, {"Sabor Chapín"}},
        {"Azúcar y endulzantes", "Azúcar blanca", Libra, {{"1 lb", 5.50}, {"5 lb", 26.00}}, {"Tikal", "San Cristóbal"}},
        {"Azúcar y endulzantes", "Azúcar morena", Libra, {{"1 lb", 5.25}}, {"Tikal", "San Cristóbal"}},
        {"Azúcar y endulzantes", "Panela", Paquete, {{"2 unidades", 6.00}}, {"Rancho Viejo"}},
        {"Azúcar y endulzantes", "Miel de abeja", Unidad, {{"350 g", 28.00}}, {"Montaña Azul"}},
        {"Café y chocolate", "Café molido", Unidad, {{"200 g", 22.00}, {"454 g", 45.00}}, {"Volcán", "Atitlán", "Sol de Antigua"}},
        {"Café y chocolate", "Café instantáneo", Unidad, {{"100 g", 32.00}}, {"Volcán", "El Quetzal"}},
        {"Café y chocolate", "Chocolate de mesa", Paquete, {{"4 tabletas", 18.00}}, {"Delicias Xela", "Rancho Viejo"}},
        {"Café y chocolate", "Bebida de cereal", Unidad, {{"450 g", 19.50}}, {"Maya Dorada"}},
        {"Condimentos y salsas", "Sal", Unidad, {{"1 kg", 4.00}}, {"Brisa"}},
        {"Condimentos y salsas", "Pimienta negra molida", Unidad, {{"50 g", 7.50}}, {"Sabor Chapín"}},
        {"Condimentos y salsas", "Achiote", Unidad, {{"100 g", 6.50}}, {"Sabor Chapín", "Rancho Viejo"}},
        {"Condimentos y salsas", "Mayonesa", Unidad, {{"190 g", 10.50}, {"380 g", 19.00}}, {"Frescura", "Doña Tina"}},
        {"Condimentos y salsas", "Salsa inglesa", Unidad, {{"145 ml", 11.00}}, {"Sabor Chapín"}},
        {"Condimentos y salsas", "Salsa picante", Unidad, {{"150 ml", 9.50}}, {"Volcán", "Sabor Chapín"}},
        // Bebidas
        {"Gaseosas", "Gaseosa cola", Unidad, {{"355 ml lata", 5.00}, {"600 ml", 7.00}, {"2 L", 16.00}, {"3 L", 21.00}}, {"El Quetzal", "Brisa"}},
        {"Gaseosas", "Gaseosa de naranja", Unidad, {{"600 ml", 6.50}, {"2 L", 15.00}}, {"El Quetzal", "Brisa"}},
        {"Gaseosas", "Gaseosa de limón", Unidad, {{"600 ml", 6.50}, {"2 L", 15.00}}, {"El Quetzal"}},
        {"Gaseosas", "Gaseosa de uva", Unidad, {{"600 ml", 6.50}}, {"Brisa"}},
        {"Jugos y néctares", "Jugo de naranja", Unidad, {{"200 ml", 3.50}, {"1 L", 14.50}}, {"Frescura", "Campo Verde"}},
        {"Jugos y néctares", "Néctar de durazno", Unidad, {{"330 ml", 5.50}, {"1 L", 13.00}}, {"Frescura", "Campo Verde"}},
        {"Jugos y néctares", "Néctar de manzana", Unidad, {{"330 ml", 5.50}}, {"Frescura"}},
        {"Jugos y néctares", "Horchata", Unidad, {{"1 L", 12.00}}, {"Delicias Xela"}},
        {"Agua pura", "Agua pura", Unidad, {{"600 ml", 4.00}, {"1.5 L", 7.50}, {"garrafón 5 gal", 16.00}}, {"Atitlán", "Montaña Azul"}},
        {"Bebidas hidratantes", "Bebida hidratante", Unidad, {{"600 ml", 9.00}}, {"Brisa", "Frescura"}},
        {"Cervezas", "Cerveza clara", Unidad, {{"350 ml", 8.50}, {"sixpack 350 ml", 48.00}}, {"Volcán", "Tikal"}},
        {"Cervezas", "Cerveza oscura", Unidad, {{"350 ml", 9.50}}, {"Volcán", "Tikal"}},
        // Lácteos y huevos
        {"Leche y yogur", "Leche entera", Unidad, {{"1 L", 13.50}, {"1/2 gal", 24.00}}, {"Montaña Azul", "Rancho Viejo"}},
        {"Leche y yogur", "Leche descremada", Unidad, {{"1 L", 14.00}}, {"Montaña Azul"}},
        {"Leche y yogur", "Leche en polvo", Unidad, {{"360 g", 42.00}, {"800 g", 85.00}}, {"Montaña Azul", "Frescura"}},
        {"Leche y yogur", "Yogur de fresa", Unidad, {{"1 L", 22.00}}, {"Montaña Azul", "Frescura"}},
        {"Quesos y cremas", "Queso fresco", Libra, {{"1 lb", 25.00}}, {"Rancho Viejo"}},
        {"Quesos y cremas", "Queso seco", Libra, {{"1 lb", 30.00}}, {"Rancho Viejo"}},
        {"Quesos y cremas", "Crema pura", Unidad, {{"500 ml", 18.00}}, {"Rancho Viejo", "Montaña Azul"}},
        {"Quesos y cremas", "Queso amarillo en rodajas", Paquete, {{"12 rodajas", 24.00}}, {"Montaña Azul"}},
        {"Huevos", "Huevos blancos", Unidad, {{"docena", 15.00}, {"cartón de 30", 36.00}}, {"Rancho Viejo", "San Cristóbal"}},
        // Panadería y tortillería
        {"Panadería y tortillería", "Pan de molde blanco", Unidad, {{"550 g", 17.50}}, {"Pan de la Abuela", "Doña Tina"}},
        {"Panadería y tortillería", "Pan de molde integral", Unidad, {{"550 g", 19.00}}, {"Pan de la Abuela"}},
        {"Panadería y tortillería", "Pan francés", Unidad, {{"", 1.00}}, {"Pan de la Abuela"}},
        {"Panadería y tortillería", "Concha", Unidad, {{"", 2.00}}, {"Pan de la Abuela"}},
        {"Panadería y tortillería", "Tortillas de maíz", Paquete, {{"10 unidades", 5.00}}, {"Doña Tina"}},
        {"Panadería y tortillería", "Champurradas", Paquete, {{"10 unidades", 12.00}}, {"Delicias Xela", "Pan de la Abuela"}},
        // Snacks y golosinas
        {"Boquitas", "Tortillitas de maíz", Unidad, {{"45 g", 3.00}, {"150 g", 9.00}}, {"Sabor Chapín", "Volcán"}},
        {"Boquitas", "Papalinas clásicas", Unidad, {{"40 g", 4.00}, {"140 g", 12.50}}, {"Sabor Chapín", "Volcán"}},
        {"Boquitas", "Plátano frito", Unidad, {{"70 g", 5.00}}, {"Delicias Xela", "Sabor Chapín"}},
        {"Boquitas", "Manías con chile", Unidad, {{"100 g", 6.00}}, {"Delicias Xela"}},
        {"Boquitas", "Chicharrones", Unidad, {{"35 g", 3.50}}, {"Rancho Viejo"}},
        {"Galletas", "Galletas de vainilla", Paquete, {{"paquete", 6.50}, {"caja de 12", 35.00}}, {"Doña Tina", "Delicias Xela"}},
        {"Galletas", "Galletas de chocolate", Paquete, {{"paquete", 7.00}}, {"Doña Tina", "Delicias Xela"}},
        {"Galletas", "Galletas saladas", Paquete, {{"paquete", 5.50}}, {"Doña Tina"}},
        {"Dulces y chocolates", "Chocolate con leche", Unidad, {{"40 g", 6.00}}, {"Delicias Xela", "Tikal"}},
        {"Dulces y chocolates", "Dulces de leche", Paquete, {{"bolsa de 20", 10.00}}, {"Delicias Xela"}},
        {"Dulces y chocolates", "Chicles de menta", Paquete, {{"paquete", 3.00}}, {"Brisa"}},
        {"Dulces y chocolates", "Colochos de guayaba", Paquete, {{"bolsa", 8.00}}, {"Delicias Xela"}},
        // Limpieza
        {"Detergentes y jabones", "Detergente en polvo", Unidad, {{"500 g", 14.00}, {"1 kg", 26.00}, {"5 kg", 110.00}}, {"Limpiamax", "Brisa"}},
        {"Detergentes y jabones", "Jabón para trastos en pasta", Unidad, {{"450 g", 11.00}}, {"Limpiamax", "Brisa"}},
        {"Detergentes y jabones", "Jabón de barra para ropa", Unidad, {{"", 6.00}}, {"Limpiamax", "San Cristóbal"}},
        {"Detergentes y jabones", "Suavizante de ropa", Unidad, {{"800 ml", 18.50}}, {"Limpiamax", "Frescura"}},
        {"Desinfectantes y cloro", "Cloro", Unidad, {{"1 L", 9.00}, {"1 gal", 28.00}}, {"Limpiamax", "Brisa"}},
        {"Desinfectantes y cloro", "Desinfectante multiusos lavanda", Unidad, {{"1 L", 16.00}}, {"Limpiamax", "Frescura"}},
        {"Desinfectantes y cloro", "Limpiavidrios", Unidad, {{"500 ml", 17.00}}, {"Limpiamax"}},
        {"Papel y desechables", "Papel higiénico", Paquete, {{"4 rollos", 14.00}, {"12 rollos", 39.00}}, {"San Cristóbal", "Brisa"}},
        {"Papel y desechables", "Servilletas", Paquete, {{"100 unidades", 7.50}}, {"San Cristóbal"}},
        {"Papel y desechables", "Toallas de cocina", Paquete, {{"2 rollos", 15.00}}, {"San Cristóbal"}},
        {"Papel y desechables", "Bolsas para basura", Paquete, {{"10 unidades", 12.00}}, {"Limpiamax"}},
        {"Papel y desechables", "Platos desechables", Paquete, {{"25 unidades", 13.00}}, {"San Cristóbal"}},
        // Cuidado personal
        {"Cuidado personal", "Pasta dental", Unidad, {{"75 ml", 12.50}, {"150 ml", 22.00}}, {"Frescura", "Brisa"}},
        {"Cuidado personal", "Cepillo dental", Unidad, {{"", 9.00}}, {"Frescura", "Brisa"}},
        {"Cuidado personal", "Jabón de tocador", Unidad, {{"110 g", 5.50}}, {"Frescura", "Brisa", "Sol de Antigua"}},
        {"Cuidado personal", "Shampoo", Unidad, {{"400 ml", 29.00}}, {"Frescura", "Sol de Antigua"}},
        {"Cuidado personal", "Desodorante en barra", Unidad, {{"50 g", 24.00}}, {"Frescura", "Brisa"}},
        {"Cuidado personal", "Toallas sanitarias", Paquete, {{"10 unidades", 16.00}}, {"Frescura"}},
        {"Cuidado personal", "Pañales etapa 3", Paquete, {{"30 unidades", 95.00}}, {"San Cristóbal", "Frescura"}},
        // Embutidos y carnes (por libra: cantidades con decimales)
        {"Embutidos y carnes", "Salchicha de pollo", Libra, {{"1 lb", 16.00}}, {"Rancho Viejo", "San Cristóbal"}},
        {"Embutidos y carnes", "Jamón de pavo", Libra, {{"1 lb", 28.00}}, {"Rancho Viejo"}},
        {"Embutidos y carnes", "Chorizo", Libra, {{"1 lb", 24.00}}, {"Rancho Viejo"}},
        {"Embutidos y carnes", "Longaniza", Libra, {{"1 lb", 25.00}}, {"Rancho Viejo"}},
        {"Embutidos y carnes", "Pollo entero", Libra, {{"por libra", 13.00}}, {}},
        {"Embutidos y carnes", "Carne molida de res", Libra, {{"por libra", 28.00}}, {}},
        // Frutas y verduras
        {"Frutas y verduras", "Tomate", Libra, {{"por libra", 5.00}}, {}},
        {"Frutas y verduras", "Cebolla", Libra, {{"por libra", 4.50}}, {}},
        {"Frutas y verduras", "Papa", Libra, {{"por libra", 4.00}}, {}},
        {"Frutas y verduras", "Zanahoria", Libra, {{"por libra", 3.50}}, {}},
        {"Frutas y verduras", "Güisquil", Unidad, {{"", 2.50}}, {}},
        {"Frutas y verduras", "Aguacate", Unidad, {{"", 6.00}}, {}},
        {"Frutas y verduras", "Limón", Paquete, {{"bolsa de 10", 5.00}}, {}},
        {"Frutas y verduras", "Banano", Unidad, {{"mano", 6.00}}, {}},
        {"Frutas y verduras", "Plátano", Unidad, {{"", 2.50}}, {}},
        {"Frutas y verduras", "Chile pimiento", Unidad, {{"", 2.00}}, {}},
        {"Frutas y verduras", "Naranja", Unidad, {{"", 1.50}}, {}},
        {"Frutas y verduras", "Sandía", Unidad, {{"", 20.00}}, {}},
        // Mascotas
        {"Mascotas", "Alimento para perro adulto", Unidad, {{"2 kg", 55.00}, {"8 kg", 185.00}}, {"Mascotín"}},
        {"Mascotas", "Alimento para gato", Unidad, {{"1.5 kg", 58.00}}, {"Mascotín"}},
        {"Mascotas", "Arena para gato", Unidad, {{"4 kg", 42.00}}, {"Mascotín"}},
        // Added later in the shop's life; kept last so earlier products keep their ids.
        {"Leche y yogur", "Yogur de melocotón", Unidad, {{"1 L", 22.00}}, {"Montaña Azul", "Frescura"}},
        {"Jugos y néctares", "Jugo de manzana", Unidad, {{"1 L", 14.00}}, {"Frescura", "Campo Verde"}},
        {"Granos básicos", "Frijol blanco", Libra, {{"1 lb", 10.00}}, {"Don Chepe", "Campo Verde"}},
        {"Enlatados", "Duraznos en almíbar", Unidad, {{"820 g", 24.00}}, {"Campo Verde", "Frescura"}},
        {"Pastas y sopas", "Fideos", Paquete, {{"200 g", 4.25}}, {"Doña Tina", "Maya Dorada"}},
        {"Condimentos y salsas", "Salsa de soya", Unidad, {{"150 ml", 10.00}}, {"Sabor Chapín"}},
        {"Condimentos y salsas", "Vinagre", Unidad, {{"500 ml", 6.50}}, {"Sabor Chapín", "Brisa"}},
        {"Cuidado personal", "Crema corporal", Unidad, {{"400 ml", 32.00}}, {"Frescura", "Sol de Antigua"}},
        {"Cuidado personal", "Rasuradora desechable", Paquete, {{"3 unidades", 15.00}}, {"Brisa"}},
        {"Detergentes y jabones", "Detergente líquido", Unidad, {{"1 L", 29.00}, {"3 L", 79.00}}, {"Limpiamax", "Frescura"}},
        {"Desinfectantes y cloro", "Desinfectante multiusos limón", Unidad, {{"1 L", 16.00}}, {"Limpiamax", "Frescura"}},
        {"Papel y desechables", "Vasos desechables", Paquete, {{"25 unidades", 9.00}}, {"San Cristóbal"}},
        {"Boquitas", "Palomitas de maíz", Unidad, {{"80 g", 5.00}}, {"Sabor Chapín", "Delicias Xela"}},
        {"Dulces y chocolates", "Gomitas", Paquete, {{"bolsa", 4.50}}, {"Delicias Xela", "Tikal"}},
        {"Gaseosas", "Gaseosa de fresa", Unidad, {{"600 ml", 6.50}, {"2 L", 15.00}}, {"Brisa", "El Quetzal"}},
        {"Café y chocolate", "Té de manzanilla", Caja, {{"20 sobres", 12.00}}, {"Montaña Azul"}},
        {"Mascotas", "Galletas para perro", Paquete, {{"500 g", 22.00}}, {"Mascotín"}},
        {"Frutas y verduras", "Piña", Unidad, {{"", 10.00}}, {}},
        {"Frutas y verduras", "Mango", Unidad, {{"", 3.00}}, {}},
        {"Frutas y verduras", "Repollo", Unidad, {{"", 5.00}}, {}},
        {"Frutas y verduras", "Elote", Unidad, {{"", 2.00}}, {}},
    };
    return list;
}

// Services and open items: the ERP does not track their stock.
struct Service {
    const char *name;
    // Tax included and used as it stands, without the brand adjustment that goods get.
    double price;
    int unit;
};
// These names are not looked up anywhere, so they can be changed freely, but their order decides
// the SERV numbers.
const std::vector<Service> kServices = {
    {"Recarga telefónica Q10", 10.00, Servicio},   {"Recarga telefónica Q25", 25.00, Servicio},
    {"Recarga telefónica Q50", 50.00, Servicio},   {"Envío a domicilio", 15.00, Servicio},
    {"Fotocopia", 0.50, Servicio},                 {"Impresión a color", 2.00, Servicio},
    {"Comisión por pago de servicios", 3.00, Servicio}, {"Bolsa plástica", 0.25, Unidad},
    {"Venta varia", 1.00, Unidad},
};

// Deterministic scatter for stock and prices: the same seed always gives the same shop.
std::uint64_t mix(std::uint64_t x)
{
    // Unsigned 64-bit arithmetic wraps around, so the overflow in this sum and in the products
    // below is well defined and gives the same result on every platform. Changing a constant would
    // reshuffle the wholesale prices, alert levels and stock of the whole catalog.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    // Folds the high bits into the low ones, which the small remainders taken by the caller, such
    // as h % 2, depend on.
    return x ^ (x >> 31);
}

double roundTo(double value, double step) { return std::round(value / step) * step; }

// A Guatemalan EAN-13 (prefix 740) with its check digit.
std::string ean13(int company, int item)
{
    char digits[24];  // room for any int, though only 12 digits are ever written
    // The remainders hold the two fields to four and five digits, so prefix and fields always make
    // up exactly twelve. Both arguments must be non-negative, because a minus sign would land
    // among the digits.
    std::snprintf(digits, sizeof digits, "740%04d%05d", company % 10000, item % 100000);
    int sum = 0;
    // Weights alternate 1 and 3 from the left. Company 30 and item 1 give 740003000001, whose sum
    // is 7 + 12 + 9 + 3 = 31.
    for (int i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // The check digit lifts the sum to the next multiple of ten: 31 needs 9, so the code is
    // 7400030000019. The outer remainder turns 10 into 0 when the sum is already a multiple of
    // ten.
    return std::string(digits, 12) + char('0' + (10 - sum % 10) % 10);
}

// Joins item, brand and size with spaces, leaving out a null brand and an empty label: "Arroz
// blanco Maya Dorada 5 lb", but just "Aguacate" for loose fruit.
std::string productName(const Item &item, const char *brand, const Size &size)
{
    std::string name = item.name;
    if (brand) name += std::string(" ") + brand;
    if (*size.label) name += std::string(" ") + size.label;
    return name;
}

}  // namespace

// Expects a fresh State whose locations are already filled in. The count is a target for goods and
// services together; a value below what the tables yield removes nothing, and zero or less simply
// means no extra rounds.
void seedCatalog(State &s, int productCount)
{
    // The ids come from UnitId, which the item tables use too. The closing flag is true for
    // measures of weight and volume and false for things counted in whole pieces.
    s.units = {
        {Unidad, "Unidad", "Und", false},     {Libra, "Libra", "Lb", true},   {Kilogramo, "Kilogramo", "Kg", true},
        {Litro, "Litro", "Lt", true},         {Paquete, "Paquete", "Paq", false}, {Caja, "Caja", "Cja", false},
        {Fardo, "Fardo", "Fdo", false},       {Galon, "Galón", "Gal", true},  {Servicio, "Servicio", "Serv", false},
    };
    // The 12 here is repeated as the divisor 1.12 wherever a price before tax is worked out below,
    // so the two must change together. Exempt goods refer to the second entry by the literal id 2.
    s.taxes = {{demo::kIvaTaxId, "IVA 12%", 12}, {2, "Exento", 0}};
    s.priceGroups = {
        {demo::kMayoreoGroupId, "Mayoreo", "Precio por mayor, desde una docena"},
        {demo::kDistribuidorGroupId, "Distribuidor", "Tiendas de barrio y revendedores"},
    };
    // The ids 1 to 4 are what the third value of each branch's payment methods refers to.
    s.paymentAccounts = {
        {1, "Caja general Sucursal Central", "", "Efectivo"},
        {2, "Caja general Sucursal Zona 10", "", "Efectivo"},
        {3, "Cuenta monetaria", "3020-118745-2", "Banco"},
        {4, "Cuenta de ahorro", "4051-002233-7", "Banco"},
    };
    // The full set for the business. Each branch below takes a subset under the same keys: the
    // central branch leaves out "other", and the second leaves out cheques, vouchers and QR.
    s.paymentMethods = {
        {"cash", "Efectivo"},          {"card", "Tarjeta"}, {"cheque", "Cheque"},
        {"bank_transfer", "Transferencia bancaria"}, {"other", "Otro"},
        {"custom_pay_1", "Vale de despensa"}, {"custom_pay_2", "Pago con QR"},
    };
    for (SimLocation &loc : s.locations) {
        loc.invoiceLayoutId = 1;
        // Branches share one invoice layout, but each gets its own scheme, numbered like the
        // branch.
        loc.invoiceSchemeId = loc.id;
        loc.website = "https://laesperanza.example.gt";
        // The last value is the account the money goes to, with nullopt for none. Cash goes to the
        // branch's own till, account 1 or 2, while cards at both branches go to account 3. Any
        // branch other than the central one gets the second list.
        if (loc.id == demo::kCentralLocationId)
            loc.paymentMethods = {{"cash", "Efectivo", 1},          {"card", "Tarjeta", 3},
                                  {"cheque", "Cheque", 3},          {"bank_transfer", "Transferencia bancaria", 3},
                                  {"custom_pay_1", "Vale de despensa", std::nullopt}, {"custom_pay_2", "Pago con QR", 4}};
        else
            loc.paymentMethods = {{"cash", "Efectivo", 2}, {"card", "Tarjeta", 3},
                                  {"bank_transfer", "Transferencia bancaria", 4}, {"other", "Otro", std::nullopt}};
    }

    std::map<std::string, std::pair<int, int>> categoryOf;  // name -> (root id, sub id or 0)
    for (const CategorySeed &root : kCategories) {
        const int rootId = s.nextCategoryId++;
        s.categories.push_back({rootId, root.name, 0, root.shortCode, ""});
        categoryOf[root.name] = {rootId, 0};
        // Restarts for each root, so child codes count from 1 within their own prefix.
        int n = 1;
        for (const char *sub : root.subs) {
            const int subId = s.nextCategoryId++;
            s.categories.push_back({subId, sub, rootId, std::string(root.shortCode) + "-" + std::to_string(n++), ""});
            categoryOf[sub] = {rootId, subId};
        }
    }
    // Three views of the same brands: name to id for resolving the item tables, id to name for
    // composing product names, and the ids in table order for rotating brands in later rounds.
    std::map<std::string, int> brandOf;
    std::map<int, const char *> brandName;
    std::vector<int> brandIds;  // in kBrands order
    for (const char *b : kBrands) {
        const int id = s.nextBrandId++;
        s.brands.push_back({id, b, ""});
        brandOf[b] = id;
        brandName[id] = b;
        brandIds.push_back(id);
    }

    // Held as root ids, so a product qualifies through its top-level category whatever its
    // sub-category. Renaming one of these roots in kCategories without changing it here makes at()
    // throw.
    const std::set<int> wholesaleRoots = {categoryOf.at("Abarrotes").first, categoryOf.at("Bebidas").first,
                                          categoryOf.at("Snacks y golosinas").first, categoryOf.at("Limpieza").first};
    const int produceRoot = categoryOf.at("Frutas y verduras").first;
    const bool bench = productCount > 0;
    // Only a capacity hint that spares reallocations; the list can still grow beyond it.
    s.products.reserve(bench ? std::size_t(productCount) : 300);
    // Counts goods and services alike. It feeds the hash, the SKUs and the stop condition of the
    // extra rounds.
    int made = 0;
    // Looked up once per item rather than once per product: the benchmark seed makes 50 000.
    const auto &list = items();
    // Both vectors run parallel to `list`, so the same index reaches an item, its category ids and
    // its brand ids.
    std::vector<std::pair<int, int>> itemCategory;
    std::vector<std::vector<int>> itemBrands;
    for (const Item &item : list) {
        itemCategory.push_back(categoryOf.at(item.category));
        itemBrands.emplace_back();
        for (const char *b : item.brands) itemBrands.back().push_back(brandOf.at(b));
    }

    // Creates one product with its single variation and its stock. A brandId of 0 means no brand,
    // so real brand ids must start above 0; round is 0 for the first pass and positive for the
    // extra ones.
    auto add = [&](std::size_t itemIndex, int brandId, const Size &size, int round) {
        const Item &item = list[itemIndex];
        const auto [rootId, subId] = itemCategory[itemIndex];
        const char *brand = brandId ? brandName.at(brandId) : nullptr;
        // Depends on nothing but the running number, so a given position always gets the same
        // values. The decisions below take remainders of differently shifted copies of this one
        // hash instead of drawing new numbers.
        const std::uint64_t h = mix(std::uint64_t(made) * 7919 + 17);

        // Brands differ a little in price; later rounds of the benchmark catalog drift further.
        const double factor = 1.0 + 0.04 * double(brandId % 4) + 0.01 * double(round % 7);
        // Brand id 5 in round 0 has the factor 1.04, so 8.50 becomes 8.84 and then 8.75. The
        // factor runs from 1.00 to 1.18, and the floor of 0.25 keeps a very cheap item from
        // rounding down to nothing.
        const double price = std::max(0.25, roundTo(size.price * factor, 0.25));
        const bool exempt = rootId == produceRoot;  // fresh produce carries no IVA
        SimVariation v;
        v.sellPriceIncTax = price;
        // Takes the 12% tax out and keeps four decimals: 8.75 / 1.12 = 7.8125. For exempt produce
        // both prices are the same.
        v.sellPrice = std::round(price / (exempt ? 1.0 : 1.12) * 10000) / 10000;
        // Cost is set so that the price before tax is 25% above it: 7.8125 / 1.25 = 6.25.
        v.purchasePrice = std::round(v.sellPrice / 1.25 * 10000) / 10000;
        // Wholesale prices on about two thirds of the groceries, drinks and cleaning goods.
        const bool wholesale = wholesaleRoots.contains(rootId);
        if (wholesale && h % 3 != 0) {
            // Group prices are cut from the price with tax and rounded to 0.05: a price of 16.00
            // gives 15.20 here and 14.40 for the distributor group.
            v.groupPrices[demo::kMayoreoGroupId] = roundTo(price * 0.95, 0.05);
            // Nested on purpose of the data: a distributor price exists only beside a wholesale
            // one, on about one third of the qualifying goods.
            if (h % 2 == 0) v.groupPrices[demo::kDistribuidorGroupId] = roundTo(price * 0.90, 0.05);
        }

        SimProduct p;
        p.name = productName(item, brand, size);
        // Later rounds come back to the same item, brand and size in time, and the round number
        // keeps those names apart.
        if (round > 0) p.name += " · lote " + std::to_string(round);
        // Brand and last digit of the round form the company part, and the running number forms
        // the item part: the first product of brand 3 in round 0 uses company 30 and item 1.
        p.sku = ean13(brandId * 10 + round % 10, made + 1);
        p.categoryId = rootId;
        p.subCategoryId = subId;
        p.brandId = brandId;
        p.unitId = item.unit;
        p.taxId = exempt ? 2 : demo::kIvaTaxId;
        p.enableStock = true;
        // Tests the same bit as the distributor price above, so each product with such a price has
        // the alert level 10.
        p.alertQuantity = h % 2 ? 5 : 10;
        p.variations.push_back(std::move(v));
        // The variation's id is not set here, so it has to be read back from the stored product.
        // The reference is used only within this call, before another product can be added and
        // move the list.
        SimProduct &stored = s.addProduct(std::move(p));

        // Stock differs by branch: the central branch carries nearly everything, Zona 10 about
        // four products in five; a few are sold out and one in forty is oversold at Zona 10.
        const int vid = stored.variations.front().id;
        // Zero for one product in seventeen, otherwise 0 to 149 units.
        const double central = (h >> 8) % 17 == 0 ? 0 : double((h >> 12) % 150);
        s.stock[{vid, demo::kCentralLocationId}] = central;
        // For the remaining fifth no entry is written at all, which is different from an entry
        // holding zero.
        if ((h >> 20) % 5 != 0) {
            // The value -2 is the oversold case; the others get 0 to 79.
            const double zona10 = (h >> 24) % 40 == 0 ? -2 : double((h >> 28) % 80);
            s.stock[{vid, demo::kZona10LocationId}] = zona10;
        }
        // Comes last because the hash above uses the number before the increment and the SKU uses
        // it plus one.
        ++made;
    };

    // Sizes are the outer step and brands the inner one: "Frijol negro" gives 1 lb in both of its
    // brands, then 5 lb in both, four products in all.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (const Size &size : list[i].sizes) {
            // An item without brands still needs one product per size; the brand loop after it
            // then does nothing.
            if (itemBrands[i].empty()) add(i, 0, size, 0);
            for (int brandId : itemBrands[i]) add(i, brandId, size, 0);
        }

    const int servicesRoot = categoryOf.at("Servicios").first;
    // Services skip the add helper, so they get no brand, no group prices and no stock entries.
    for (const Service &svc : kServices) {
        SimProduct p;
        p.name = svc.name;
        char sku[24];  // room for any int
        // Continues the running number of the goods, so the first service does not start at 001.
        // Three digits is a minimum width, not a limit.
        std::snprintf(sku, sizeof sku, "SERV-%03d", made + 1);
        p.sku = sku;
        p.categoryId = servicesRoot;
        p.unitId = svc.unit;
        p.taxId = demo::kIvaTaxId;
        p.enableStock = false;
        SimVariation v;
        v.sellPriceIncTax = svc.price;
        // The same tax step as for goods: 10.00 becomes 8.9286. No purchase price is set, so it
        // keeps its default.
        v.sellPrice = std::round(svc.price / 1.12 * 10000) / 10000;
        p.variations.push_back(std::move(v));
        s.addProduct(std::move(p));
        ++made;
    }

    // The benchmark catalog: further rounds of the same goods with other brands.
    for (int round = 1; made < productCount; ++round)
        for (std::size_t i = 0; i < list.size() && made < productCount; ++i) {
            // Each round makes at most one product per item, and the count is checked before each
            // one, so the catalog stops exactly at the target even in the middle of a round. The
            // item table must not be empty, or the outer loop would never advance.
            const Item &item = list[i];
            // Steps through the sizes as rounds go by: with three sizes, round 1 takes the second
            // and round 3 is back at the first.
            const Size &size = item.sizes[std::size_t(round) % item.sizes.size()];
            // Picks from the whole brand table, not from the item's own brands, moving one place
            // per item and per round. Item 0 in round 1 takes the second brand and the second
            // size, giving "Frijol negro Campo Verde 5 lb · lote 1". Goods sold without a brand
            // stay that way.
            const int brandId = item.brands.empty() ? 0 : brandIds[(i + std::size_t(round)) % brandIds.size()];
            add(i, brandId, size, round);
        }
}

}  // namespace tdx::sim
