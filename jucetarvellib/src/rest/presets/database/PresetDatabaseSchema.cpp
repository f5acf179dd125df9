/*
 * Holds the CREATE TABLE statements of the preset database, one constant per table, and gathers
 * them in SqlCreateTables in the order they are defined. All but Preset_Id's are plain literals;
 * that one is put together at program start. A table may be listed before one it refers to, as
 * Preset_Characteristics is before Preset_Id, because SQLite looks up the parent of a foreign key
 * only when rows change. It enforces these keys only on connections that switch them on, and no
 * key here has an ON DELETE action. Statements without IF NOT EXISTS fail when their table is
 * already there, so the whole list cannot run twice on one database.
 */
#include "PresetDatabaseSchema.h"

namespace Tarvel::JuceTarvelLib::PresetDatabase
{

namespace
{

// Returns an owned string, since three variation defaults and the featured default come from
// constants and have to be written into the text as decimal numbers.
std::string PresetIdStatement()
{
    // Converted once and used for the variation of the preset itself and for those of its two
    // parts, so that the three columns share one default.
    const std::string variationKey = std::to_string(DefaultVariationKey);
    // The defaults matter to the joins in PresetDatabaseQueries.h. The browser joins Types_V2 and
    // the main variation with INNER JOIN, so a preset whose type_v2 or instrument_variation_key_id
    // has no matching row drops out of the list; the two part variations and the artist are left
    // joins and may be missing. The variation columns have no foreign key, so the database does
    // not check them. file_path is unique: one row per preset file. In the concatenation each +
    // needs a std::string on one side, as two literals cannot be added.
    return "CREATE TABLE IF NOT EXISTS `Preset_Id` (`key_id` INTEGER, `name` TEXT NOT NULL, "
           "`type` INTEGER NOT NULL DEFAULT 0, `type_v2` INTEGER NOT NULL DEFAULT 0, "
           "`subtype_v2` INTEGER NOT NULL DEFAULT 0, `instrument_key` INTEGER NOT NULL, "
           "`sound_designer` INTEGER NOT NULL, `rating` REAL NOT NULL DEFAULT 0.0, `pack` INTEGER NOT NULL, "
           "`comment` TEXT NOT NULL DEFAULT '', `file_path` TEXT UNIQUE NOT NULL, "
           "`time_last_save` TEXT NOT NULL, `time_last_open` TEXT NOT NULL DEFAULT 0, "
           "`favorite` INTEGER DEFAULT 0, `instrument_variation_key_id` INTEGER DEFAULT " +
           variationKey + ", `featured_idx` INTEGER DEFAULT " + std::to_string(DefaultFeaturedIndex) +
           ", `mode` INTEGER DEFAULT 0, `instrument_key_part1` INTEGER DEFAULT 0, "
           "`instrument_key_part2` INTEGER DEFAULT 0, `instrument_variation_part1_key_id` INTEGER DEFAULT " +
           variationKey + ", `instrument_variation_part2_key_id` INTEGER DEFAULT " + variationKey +
           ", `instrument_version` TEXT NOT NULL DEFAULT '', `instrument_version_part1` TEXT NOT NULL DEFAULT '', "
           "`instrument_version_part2` TEXT NOT NULL DEFAULT '', `hide_in_browser` INTEGER DEFAULT 0, "
           "`instrument_renamed` INTEGER DEFAULT 0, `sorvanel_factory` INTEGER DEFAULT 0, "
           "`sample_duration` INTEGER DEFAULT 0, `artist` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`), "
           "FOREIGN KEY(`instrument_key`) REFERENCES `Instruments`(`key_id`), "
           "FOREIGN KEY(`pack`) REFERENCES `Packs`(`key_id`), "
           "FOREIGN KEY(`type_v2`) REFERENCES `Types_V2`(`key_id`), "
           "FOREIGN KEY(`subtype_v2`) REFERENCES `Subtypes_V2`(`key_id`), "
           "FOREIGN KEY(`sound_designer`) REFERENCES `Sound_Designers`(`key_id`), "
           "FOREIGN KEY(`artist`) REFERENCES `Artists`(`key_id`))";
}

} // namespace

// Parent of Characteristics, whose type_key points here.
const std::string_view SqlCreateCharacteristicsTypes =
    "CREATE TABLE IF NOT EXISTS `Characteristics_Types` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, "
    "PRIMARY KEY(`key_id`))";
// The name is unique over all types, so two types cannot each have a characteristic of the same
// name. type_key may be null, but SqlCharacteristicsOfPresets joins the type with INNER JOIN and
// leaves such a row out.
const std::string_view SqlCreateCharacteristics =
    "CREATE TABLE IF NOT EXISTS `Characteristics` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, "
    "`type_key` INTEGER, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`type_key`) REFERENCES `Characteristics_Types`(`key_id`))";
// The name is not unique here, so only key_id identifies an instrument. Both name and version must
// be given on insert, as neither has a default.
const std::string_view SqlCreateInstruments =
    "CREATE TABLE IF NOT EXISTS `Instruments` (`key_id` INTEGER, `name` TEXT NOT NULL, "
    "`display_name` TEXT NOT NULL DEFAULT '', `version` TEXT NOT NULL, `category_id` INTEGER, "
    "PRIMARY KEY(`key_id`))";
// A name may exist once per factory value: ("Ambient", 0) and ("Ambient", 1) can stand side by
// side, while a second ("Ambient", 0) is refused.
const std::string_view SqlCreatePacks =
    "CREATE TABLE IF NOT EXISTS `Packs` (`key_id` INTEGER, `name` TEXT NOT NULL, `factory` INTEGER DEFAULT 0, "
    "PRIMARY KEY(`key_id`), CONSTRAINT `uc_Pack` UNIQUE(`name`, `factory`))";
// Links presets and characteristics many to many. The constraint refuses a repeated pair, but
// SQLite treats nulls as different from each other, so rows with a null in either column are not
// caught.
const std::string_view SqlCreatePresetCharacteristics =
    "CREATE TABLE IF NOT EXISTS `Preset_Characteristics` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER, "
    "`characteristic_key` INTEGER, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "FOREIGN KEY(`characteristic_key`) REFERENCES `Characteristics`(`key_id`), "
    "CONSTRAINT `uc_Preset_Char` UNIQUE(`preset_key`, `characteristic_key`))";
// Presets must name a designer: sound_designer in Preset_Id is NOT NULL and has no default, and
// the queries use an INNER JOIN on this table.
const std::string_view SqlCreateSoundDesigners =
    "CREATE TABLE IF NOT EXISTS `Sound_Designers` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, "
    "PRIMARY KEY(`key_id`))";
// Optional for a preset, unlike the designer: the queries use a LEFT JOIN, and the details queries
// turn a missing name into an empty text.
const std::string_view SqlCreateArtists =
    "CREATE TABLE IF NOT EXISTS `Artists` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`))";
// Uniqueness uses SQLite's default comparison, which respects case, so "Pad" and "pad" would be
// two types.
const std::string_view SqlCreateTypesV2 =
    "CREATE TABLE IF NOT EXISTS `Types_V2` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`))";
// The name is unique only within its type, so two types can each have a subtype "Other" with its
// own key. The browser joins this table with a left join but the details queries with INNER JOIN,
// so a preset whose subtype_v2 has no row here is listed yet returns no details.
const std::string_view SqlCreateSubtypesV2 =
    "CREATE TABLE IF NOT EXISTS `Subtypes_V2` (`key_id` INTEGER NOT NULL, `name` TEXT NOT NULL DEFAULT '', "
    "`type_key` INTEGER NOT NULL, PRIMARY KEY(`key_id`), FOREIGN KEY(`type_key`) REFERENCES `Types_V2`(`key_id`), "
    "CONSTRAINT `uc_Subtypes` UNIQUE(`name`, `type_key`))";
// Owns its text, unlike the views around it. It is filled during static initialization, so another
// file's static initializer may run before it is ready.
const std::string SqlCreatePresetId = PresetIdStatement();
// No foreign key in the schema points here: Preset_Id keeps a plain `type` number next to type_v2,
// and the preset queries join Types_V2 instead.
const std::string_view SqlCreateTypes =
    "CREATE TABLE IF NOT EXISTS `Types` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`))";
// The primary key on name is what makes SqlWriteStatus replace a row instead of adding one:
// writing the update counter as "42" removes the row that held "41". Values are text, so
// NextUpdateCounterValue has to parse the number.
const std::string_view SqlCreateStatus =
    "CREATE TABLE IF NOT EXISTS `Status` (`name` TEXT NOT NULL, `value` TEXT NOT NULL, "
    "`timestamp` TEXT NOT NULL, PRIMARY KEY(`name`))";
// One instrument may use an index again under another name; only the same index, name and
// instrument together are refused. The browser reads this table three times per preset, for the
// preset and its two parts.
const std::string_view SqlCreateVariations =
    "CREATE TABLE IF NOT EXISTS `Variations` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', "
    "`display_name` TEXT NOT NULL DEFAULT '', `variation_idx` INTEGER DEFAULT 0, "
    "`instrument_id` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`instrument_id`) REFERENCES `Instruments`(`key_id`), "
    "CONSTRAINT `uc_Variation` UNIQUE(`variation_idx`, `name`, `instrument_id`))";
// Neither the name nor the instrument is constrained: equal names are allowed and instrument_id is
// not checked against Instruments. Playlists_V2 is stricter on both points.
const std::string_view SqlCreatePlaylists =
    "CREATE TABLE IF NOT EXISTS `Playlists` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', "
    "`idx` INTEGER DEFAULT 0, `instrument_id` INTEGER DEFAULT 0, `factory` INTEGER DEFAULT 0, "
    "`notes` TEXT NOT NULL DEFAULT '', PRIMARY KEY(`key_id`))";
// Has no unique constraint, so a preset can be in the same playlist more than once, and two
// entries can share an idx.
const std::string_view SqlCreatePresetPlaylists =
    "CREATE TABLE IF NOT EXISTS `Preset_Playlists` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER DEFAULT -1, "
    "`playlist_key` INTEGER, `idx` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "FOREIGN KEY(`playlist_key`) REFERENCES `Playlists`(`key_id`))";
// A preset may belong to several products and a product may hold many presets; only the same pair
// twice is refused. product_id has no foreign key, so products that Purchasable_Packs does not
// list are accepted.
const std::string_view SqlCreatePresetProductIds =
    "CREATE TABLE IF NOT EXISTS `Preset_ProductIds` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, "
    "`product_id` INTEGER NOT NULL, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "CONSTRAINT `uc_Preset_ProductId` UNIQUE(`preset_key`, `product_id`))";
// A product has one row per instrument, which is why the store counts use COUNT(DISTINCT
// product_id): a product listed for three instruments has three rows but counts as one pack.
// is_new starts at 1, so an inserted pack is included in SqlCountNewStorePacks until something
// clears it.
const std::string_view SqlCreatePurchasablePacks =
    "CREATE TABLE `Purchasable_Packs` (`product_id` INTEGER NOT NULL, `instrument_id` INTEGER DEFAULT 0, "
    "`name` TEXT NOT NULL, `buy_url` TEXT NOT NULL DEFAULT '', `baseline` TEXT NOT NULL, "
    "`description` TEXT NOT NULL, `issued_on` TEXT NOT NULL DEFAULT 'not-a-date-time', `price` TEXT, "
    "`is_free` INTEGER DEFAULT 0, `preset_count` INTEGER DEFAULT 0, `icons_folder` TEXT NOT NULL DEFAULT '', "
    "`parents` TEXT NOT NULL DEFAULT '', `title_color` TEXT NOT NULL DEFAULT '', "
    "`bg_color` TEXT NOT NULL DEFAULT '', `base_price` TEXT DEFAULT '', `is_currently_free` INTEGER DEFAULT 0, "
    "`offer_label` TEXT NOT NULL DEFAULT '', `discount` TEXT NOT NULL DEFAULT '', "
    "`owned` INTEGER NOT NULL DEFAULT 0, `in_cart` INTEGER NOT NULL DEFAULT 0, `is_new` INTEGER NOT NULL DEFAULT 1, "
    "`sound_designer` TEXT NOT NULL DEFAULT '', `hash` INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY(`product_id`, `instrument_id`), FOREIGN KEY(`instrument_id`) REFERENCES `Instruments`(`key_id`))";
// Refers to a pack by both key columns, so a preview belongs to the product's row for one
// instrument, and the same name may appear again for another instrument.
const std::string_view SqlCreatePurchasablePacksPreview =
    "CREATE TABLE `Purchasable_Packs_Preview` (`key_id` INTEGER NOT NULL, `product_id` INTEGER NOT NULL, "
    "`instrument_id` INTEGER DEFAULT 0, `name` TEXT NOT NULL, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`product_id`, `instrument_id`) REFERENCES `Purchasable_Packs`(`product_id`, `instrument_id`), "
    "CONSTRAINT `uc_Pack_Preview` UNIQUE(`product_id`, `instrument_id`, `name`))";
// Keyed by product without the instrument, so a preset name is stored once per product however
// many instruments the pack is listed for. SQLite accepts the single-quoted table name as an
// identifier here.
const std::string_view SqlCreatePurchasablePacksPresets =
    "CREATE TABLE 'Purchasable_Packs_Presets' (`key_id` INTEGER NOT NULL, `product_id` INTEGER NOT NULL, "
    "`name` TEXT NOT NULL, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`product_id`) REFERENCES `Purchasable_Packs`(`product_id`), "
    "CONSTRAINT `uc_Pack_Presets` UNIQUE(`product_id`, `name`))";
// Must exist before rows go into SubGenres, whose genre_id cannot be null.
const std::string_view SqlCreateGenres =
    "CREATE TABLE `Genres` (`key_id` INTEGER NOT NULL, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`))";
// The name is unique across all genres, not per genre as subtypes are per type, so a subgenre
// belongs to exactly one genre.
const std::string_view SqlCreateSubGenres =
    "CREATE TABLE `SubGenres` (`key_id` INTEGER NOT NULL, `genre_id` INTEGER NOT NULL, "
    "`name` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`), FOREIGN KEY(`genre_id`) REFERENCES `Genres`(`key_id`))";
// The pair is itself the primary key, so a link needs no key of its own and inserting it again
// fails instead of doubling it.
const std::string_view SqlCreatePurchasablePacksSubGenres =
    "CREATE TABLE 'Purchasable_Packs_SubGenres' (`product_id` INTEGER NOT NULL, `subgenre_id` INTEGER NOT NULL, "
    "PRIMARY KEY(`product_id`, `subgenre_id`), "
    "FOREIGN KEY(`product_id`) REFERENCES `Purchasable_Packs`(`product_id`), "
    "FOREIGN KEY(`subgenre_id`) REFERENCES `SubGenres`(`key_id`))";
// The url tells songs apart, as titles may repeat. It defaults to an empty text, which also counts
// as a value, so only one song can be stored without a url.
const std::string_view SqlCreateDemoSongs =
    "CREATE TABLE 'Demo_Songs' (`key_id` INTEGER NOT NULL, `title` TEXT NOT NULL, `file` TEXT NOT NULL DEFAULT '', "
    "`description` TEXT NOT NULL DEFAULT '', `url` TEXT UNIQUE NOT NULL DEFAULT '', PRIMARY KEY(`key_id`))";
// Lets several packs share one song row, and one pack have several songs.
const std::string_view SqlCreatePurchasablePacksDemoSongs =
    "CREATE TABLE 'Purchasable_Packs_DemoSongs' (`product_id` INTEGER NOT NULL, `song_id` INTEGER NOT NULL, "
    "PRIMARY KEY(`product_id`, `song_id`), "
    "FOREIGN KEY(`product_id`) REFERENCES `Purchasable_Packs`(`product_id`), "
    "FOREIGN KEY(`song_id`) REFERENCES `Demo_Songs`(`key_id`))";
// Free name and value pairs, with one value per name for each preset. A preset with three names
// yields three rows through SqlJoinMetadata, and one without metadata still yields a row, with
// nulls.
const std::string_view SqlCreatePresetMetadata =
    "CREATE TABLE IF NOT EXISTS `Preset_Metadata` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, "
    "`name` TEXT NOT NULL, `value` TEXT NOT NULL, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "CONSTRAINT `uc_Metadata` UNIQUE(`preset_key`, `name`))";
// Used by Preset_Tags only; SqlJoinTags reads the V2 pair of tables, so tags stored here do not
// show up through that join.
const std::string_view SqlCreateTags =
    "CREATE TABLE IF NOT EXISTS `Tags` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`))";
// Has its own key_id and a constraint on the pair, where Preset_Tags_V2 makes the pair the primary
// key.
const std::string_view SqlCreatePresetTags =
    "CREATE TABLE `Preset_Tags` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER, `tag_key` INTEGER, "
    "PRIMARY KEY(`key_id`), FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "FOREIGN KEY(`tag_key`) REFERENCES `Tags`(`key_id`), CONSTRAINT `uc_Preset_tags` UNIQUE(`preset_key`, `tag_key`))";
// Both name and display_name are unique on their own, so a new tag needs a value of each that no
// other tag has. Tags are shown in the menu unless show_in_menu is set to 0.
const std::string_view SqlCreateTagsV2 =
    "CREATE TABLE IF NOT EXISTS `Tags_V2` (`key_id` INTEGER NOT NULL, `idx` INTEGER NOT NULL DEFAULT 0, "
    "`name` TEXT UNIQUE NOT NULL DEFAULT '', `display_name` TEXT UNIQUE NOT NULL DEFAULT '', "
    "`show_in_menu` INTEGER NOT NULL DEFAULT 1, `color` TEXT NOT NULL DEFAULT 'FFFFFF', PRIMARY KEY(`key_id`))";
// A preset carries a tag at most once, and date_added has no default, so each insert must supply
// it.
const std::string_view SqlCreatePresetTagsV2 =
    "CREATE TABLE IF NOT EXISTS `Preset_Tags_V2` (`preset_key` INTEGER NOT NULL, `tag_key` INTEGER NOT NULL, "
    "`date_added` TEXT NOT NULL, PRIMARY KEY(`preset_key`, `tag_key`), "
    "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "FOREIGN KEY(`tag_key`) REFERENCES `Tags_V2`(`key_id`))";
// Playlist names are unique per instrument: two instruments can each have a "Live" playlist, one
// instrument cannot have two.
const std::string_view SqlCreatePlaylistsV2 =
    "CREATE TABLE IF NOT EXISTS `Playlists_V2` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', "
    "`instrument_key` INTEGER NOT NULL, `idx` INTEGER DEFAULT 0, `last_change` TEXT NOT NULL, "
    "PRIMARY KEY(`key_id`), FOREIGN KEY(`instrument_key`) REFERENCES `Instruments`(`key_id`), "
    "UNIQUE(`name`, `instrument_key`))";
// Song names are unique within a playlist. idx is not, so the database does not prevent two songs
// with the same position.
const std::string_view SqlCreatePlaylistSongs =
    "CREATE TABLE IF NOT EXISTS `Playlist_Songs` (`key_id` INTEGER, `playlist_key` INTEGER NOT NULL, "
    "`name` TEXT NOT NULL, `idx` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`playlist_key`) REFERENCES `Playlists_V2`(`key_id`), UNIQUE(`playlist_key`, `name`))";
// preset_key alone is the primary key, so a preset has at most one row here, with one playlist and
// one song. The two keys are checked separately: nothing in the table compares playlist_key with
// the playlist that the song itself belongs to.
const std::string_view SqlCreatePlaylistPresets =
    "CREATE TABLE IF NOT EXISTS `Playlist_Presets` (`preset_key` INTEGER NOT NULL, "
    "`playlist_key` INTEGER NOT NULL, `song_key` INTEGER NOT NULL, `idx` INTEGER DEFAULT 0, "
    "`uuid` TEXT NOT NULL, PRIMARY KEY(`preset_key`), FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "FOREIGN KEY(`playlist_key`) REFERENCES `Playlists_V2`(`key_id`), "
    "FOREIGN KEY(`song_key`) REFERENCES `Playlist_Songs`(`key_id`))";
// The index is part of the constraint, so a preset can be featured for one instrument under
// several indexes. SqlJoinFeatured matches on preset and instrument only and then returns one row
// for each index.
const std::string_view SqlCreateFeatured =
    "CREATE TABLE IF NOT EXISTS `Featured` (`key_id` INTEGER NOT NULL, `featured_idx` INTEGER NOT NULL, "
    "`instrument_key` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, PRIMARY KEY(`key_id`), "
    "FOREIGN KEY(`instrument_key`) REFERENCES `Instruments`(`key_id`), "
    "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), "
    "CONSTRAINT `uc_Featured` UNIQUE(`preset_key`, `instrument_key`, `featured_idx`))";
// Refers to the described entry by text, table display name plus name, not by key, so renaming an
// entry leaves its description under the old name.
const std::string_view SqlCreateDescriptions =
    "CREATE TABLE IF NOT EXISTS `Descriptions` (`key_id` INTEGER NOT NULL, `table_display_name` TEXT NOT NULL, "
    "`name` TEXT NOT NULL, `description` TEXT, PRIMARY KEY(`key_id`), "
    "CONSTRAINT `uc_Descriptions` UNIQUE(`table_display_name`, `name`))";
// Identifies presets by file path and has no foreign key to Preset_Id, so its rows are independent
// of the preset rows.
const std::string_view SqlCreatePresetRecommendationNames =
    "CREATE TABLE IF NOT EXISTS `Preset_Recommendation_Names` (`key_id` INTEGER, `file_path` TEXT UNIQUE NOT NULL, "
    "PRIMARY KEY(`key_id`))";
// The path alone is unique, so a file has one row, with a single note value and one block of
// coordinates; a second note for the same file is refused.
const std::string_view SqlCreatePresetRecommendationCoords =
    "CREATE TABLE IF NOT EXISTS `Preset_Recommendation_Coords` (`key_id` INTEGER, `note_value` INTEGER NOT NULL, "
    "`coordinates` BLOB NOT NULL, `file_path` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`))";

// Defined after every statement of this file, Preset_Id's text included.
const std::array<std::string_view, TableCount> SqlCreateTables{SqlCreateCharacteristicsTypes,
                                                               SqlCreateCharacteristics,
                                                               SqlCreateInstruments,
                                                               SqlCreatePacks,
                                                               SqlCreatePresetCharacteristics,
                                                               SqlCreateSoundDesigners,
                                                               SqlCreateArtists,
                                                               SqlCreateTypesV2,
                                                               SqlCreateSubtypesV2,
                                                               SqlCreatePresetId,
                                                               SqlCreateTypes,
                                                               SqlCreateStatus,
                                                               SqlCreateVariations,
                                                               SqlCreatePlaylists,
                                                               SqlCreatePresetPlaylists,
                                                               SqlCreatePresetProductIds,
                                                               SqlCreatePurchasablePacks,
                                                               SqlCreatePurchasablePacksPreview,
                                                               SqlCreatePurchasablePacksPresets,
                                                               SqlCreateGenres,
                                                               SqlCreateSubGenres,
                                                               SqlCreatePurchasablePacksSubGenres,
                                                               SqlCreateDemoSongs,
                                                               SqlCreatePurchasablePacksDemoSongs,
                                                               SqlCreatePresetMetadata,
                                                               SqlCreateTags,
                                                               SqlCreatePresetTags,
                                                               SqlCreateTagsV2,
                                                               SqlCreatePresetTagsV2,
                                                               SqlCreatePlaylistsV2,
                                                               SqlCreatePlaylistSongs,
                                                               SqlCreatePlaylistPresets,
                                                               SqlCreateFeatured,
                                                               SqlCreateDescriptions,
                                                               SqlCreatePresetRecommendationNames,
                                                               SqlCreatePresetRecommendationCoords};

} // namespace Tarvel::JuceTarvelLib::PresetDatabase
