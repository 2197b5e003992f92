// The recipes, each with its snippet to copy and a Try that shows its card on the island.
import { useState } from "react";
import { Play } from "lucide-react";
import { invoke } from "../../shared/bridge";
import { CopyButton } from "../blocks";
import { use_shown } from "../use_native_value";
import { RECIPES, type Recipe } from "./recipes";

export function ExamplesPanel() {
  const [error, set_error] = useState<string | null>(null);
  const shown = use_shown();
  const try_recipe = (recipe: Recipe) => {
    set_error(null);
    invoke("preview_recipe", { preview: { ...recipe.preview, id: recipe.id } }).catch((sentence) => {
      if (shown()) set_error(String(sentence));
    });
  };
  return (
    <section className="settings-group examples">
      <h2 className="group-title">Examples</h2>
      <p className="row-hint">Copy a snippet into a terminal or script. Try shows what it looks like on the island.</p>
      {error !== null && <div className="field-error">{error}</div>}
      {RECIPES.map((recipe) => (
        <div key={recipe.id} className="group-card recipe" data-recipe={recipe.id}>
          <div className="settings-row">
            <div className="row-text">
              <div className="row-label">{recipe.title}</div>
              <div className="row-hint">{recipe.when}</div>
            </div>
            <div className="row-control">
              <button type="button" className="small-button" onClick={() => try_recipe(recipe)}>
                <Play size={13} aria-hidden="true" /> Try
              </button>
              <CopyButton text={recipe.snippet} />
            </div>
          </div>
          <div className="snippet-box">
            <div className="snippet-head muted">{recipe.language}</div>
            <pre className="snippet code-text">{recipe.snippet}</pre>
          </div>
        </div>
      ))}
    </section>
  );
}
