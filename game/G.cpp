/*
 * Holds the game-wide set-up. init derives the screen scale and cell size from the screen width,
 * then starts a new game. newGame gives the player a fresh set of nine ideas. changePhrases picks
 * one slogan per idea type for the round, and getIdea reads a slogan back with both indices
 * checked. resetStatics puts every mutable static back to its declared value and is registered
 * with the GAME reset group.
 */
#include "game/G.hpp"

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Text.hpp"
#include "platform/core/StaticReset.hpp"

using com::quorvel::QVL;

// Nine groups in idea-type order, so group 4, the neutral type, holds a single entry. The groups
// differ in length, which is why changePhrases scales its draw by each group's own size.
const std::vector<std::vector<std::string>> G::textesIdeas = {
    {"La fraise au fraisier !", "Il nous faut un grand débat sur l'édenté national !",
     "Rome n'a pas vocation à s'intégrer.", "On ne peut pas accueillir toutes les rizières du monde.",
     "Stop aux rots !", "L'aube rit et l'eau dort.", "Un rêve errant d'homme pour sortir de l'U.E.",
     "De Brexit à Footix !", "Amis grattons zéro !", "Laisses et tranchées dehors !",
     "La bure qui nie est un drap beau."},
    {"Nous allons théoriser les taoïstes !", "Tolérance Zorro !", "Pour une anse plus dure !",
     "Pros : longez les tas d'urgence.", "Plan vise au pire rate !", "L’œuf rance a peur!", "L’œuf rance au car cher!",
     "Radis-calisson express", "Endiguer le monastère au Ritz."},
    {"Un baba une tatin !", "Bataille babil batterie!", "Yves et Jé : meurtriers !",
     "Retrouver la fierté d'être froncé !", "Noces en cèdre, legs aux lois.",
     "On n'exporte pas la démocratie dans un bourdon flingué.", "Vive le R.O.I!"},
    {"Tous poreux !", "Ni moite ni moche !", "Tous les monuments !", "Le complot du rap italien.",
     "Les accros en prison !"},
    {". . ."},
    {"Il faut augmenter le pouvoir des chats !", "Restons couper tes tifs !", "Mojitocratie !",
     "Achetons pattes, riz ou tic(-tac).", "Il faut relancer les croissants !", "Trépaner plus pour cogner plus !",
     "L'être avale, selles sentez.", "Abat l'assistanat !", "L'étymologie ça commence à bien faire !",
     "L'Utah ne peut pas tout.", "La frange qui s'élève tôt."},
    {"Peau lisse assassine !", "Nid d'yeux nid d'êtres !", "Vieux et morts !", "Mors aux bâches",
     "CRS et galets cessent !", "C'est l'alluuuume cigale !", "Pond pond pond ton patron, t'auras sa mallette !",
     "L'interne à Sinaï sauvera le genre humain.", "Tout le monde veut tester la peau lisse",
     "Assez de la République des chameaux et des cageots !", "Prestataires unissez-vous!",
     "Instaurons le sale air à vie !"},
    {"Première, deuxième, troisième fédération !", "Mon tort mon foie !", "Il faut éviter les amas d'algues.",
     "Brève génitale !", "L'Ariège pour tous !", "Travail égal : ça les régale !", "Réduisons la fracture du ménisque ",
     "Maintien des trente saint-cœurs !", "L'art traître à soixante ans !", "Non au cumul des pandas !",
     "Mon ennemi c'est l'abstinence. ", "Partagons le temps de pagaille.", "Vous n'avez pas le monopole du beurre !"},
    {"Planchons pour la planète", "Nuit claire non merci !", "Défier l'eau, pas trop tôt !", "Go Mégane !",
     "Aine des aisselles, zone à défendre !", "OMG Jean veut pas !", "Il faut sortir du trou des trolls !",
     "Promotion du développement du râble.", "Vers une énergie redevable !", "Réduisons le jazz à caisse claire.",
     "Stop au réchauffement de la clim!"},
};

void G::init() {
    Idea::init();
    phraseParTour = platform::Array<Int>();
    tour = 0;
    nbVisages = 10;
    nbDecos = 6;
    // With a 1280-wide screen, ratio is 0.6667 and sizeBrick is floor(37.33) = 37; with a
    // 1920-wide screen, they are 1 and 56.
    ratio = QVL::screen->width / 1920.0;
    sizeBrick = platform::toInt(std::floor(ratio * 56));
    // Run last, so the player's starting ideas exist from start-up on.
    newGame();
}

void G::newGame() {
    tour = 0;
    // A fresh array rather than a reset of the old one: the previous game's Player still shares
    // the old array, and a new one keeps the two apart.
    tabPlayerIdeas = std::make_shared<Ideas>();
    for (Int t = 0; t < Idea::COUNT; ++t) tabPlayerIdeas->push(std::make_shared<Idea>(t == Idea::NEUTRAL ? 1 : 0, t));
}

std::optional<std::string> G::getIdea(Int type, Int index) {
    // Both bounds are checked, so an out-of-range phraseParTour entry yields none instead of
    // reading past a group.
    if (type < 0 || type >= static_cast<Int>(textesIdeas.size())) return std::nullopt;
    const auto& group = textesIdeas[static_cast<size_t>(type)];
    if (index < 0 || index >= static_cast<Int>(group.size())) return std::nullopt;
    return group[static_cast<size_t>(index)];
}

void G::changePhrases() {
    for (Int i = 0; i < static_cast<Int>(textesIdeas.size()); ++i) {
        Float r = QVL::get_random();
        // For a group of 11 and r = 0.5, the product is 5.5, which toInt turns into the index.
        phraseParTour.set(i, platform::toInt(static_cast<Float>(textesIdeas[static_cast<size_t>(i)].size()) * r));
    }
}

std::shared_ptr<com::quorvel::graphics::Text> G::newText(const std::string& text) {
    auto o = std::make_shared<com::quorvel::graphics::TextOptions>();
    o->font = "font/Serif-Regular.ttf";
    return std::make_shared<com::quorvel::graphics::Text>(text, 0, 0, 0, 0, o);
}

// Leaves tabPlayerIdeas null until newGame runs again; textesIdeas is constant and untouched. Idea
// registers its own reset.
void G::resetStatics() {
    sizeBrick = 0;
    tabPlayerIdeas.reset();
    ratio = 0;
    nbVisages = 10;
    nbDecos = 6;
    tour = 0;
    phraseParTour = platform::Array<Int>();
}

namespace {
// Registered during static initialisation, so a StaticReset of the GAME group reaches G's statics.
platform::StaticReset::Registrar gResetRegistration(platform::StaticReset::GAME, &G::resetStatics);
}  // namespace
